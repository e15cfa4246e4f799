// Any thread walks; add and remove on the main thread.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "base/Guarded.h"
#include "bridge/ListenerCell.h"

// The live listeners of one kind, in order of creation. A walk runs over the listeners
// registered when it began, with no lock held while a callback runs, so a callback may add
// or remove listeners; a removal waits until no other thread is inside the removed listener.
template <typename Callbacks>
class ListenerRegistry {
public:
    using Cell = ListenerCell<Callbacks>;

    void add(const void* owner, Callbacks callbacks) {
        auto cell = std::make_shared<Cell>(std::move(callbacks));
        m_entries.with([&](auto& entries) { entries.push_back(Entry{owner, std::move(cell)}); });
    }

    // Takes out the first entry of `owner` (or all of them) and closes it.
    void removeFirst(const void* owner) { close(take(owner, false)); }
    void removeAll(const void* owner) { close(take(owner, true)); }

    template <typename Call>
    void forEach(Call&& call) const {
        std::vector<std::shared_ptr<Cell>> cells = m_entries.with([](const auto& entries) {
            std::vector<std::shared_ptr<Cell>> snapshot;
            snapshot.reserve(entries.size());
            for (const auto& entry : entries) {
                snapshot.push_back(entry.cell);
            }
            return snapshot;
        });
        for (const auto& cell : cells) {
            cell->enter(call);
        }
    }

    size_t size() const {
        return m_entries.with([](const auto& entries) { return entries.size(); });
    }

private:
    struct Entry {
        const void* owner;
        std::shared_ptr<Cell> cell;
    };

    std::vector<std::shared_ptr<Cell>> take(const void* owner, bool all) {
        return m_entries.with([&](auto& entries) {
            std::vector<std::shared_ptr<Cell>> taken;
            for (auto it = entries.begin(); it != entries.end();) {
                if (it->owner == owner && (all || taken.empty())) {
                    taken.push_back(std::move(it->cell));
                    it = entries.erase(it);
                } else {
                    ++it;
                }
            }
            return taken;
        });
    }

    static void close(const std::vector<std::shared_ptr<Cell>>& cells) {
        for (const auto& cell : cells) {
            cell->close();
        }
    }

    base::Guarded<std::vector<Entry>> m_entries;
};
