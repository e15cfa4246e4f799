// Any thread calls; bind and unbind on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "base/Guarded.h"
#include "bridge/ListenerCell.h"

// The one bound listener of a state. Once bind or unbind has returned, the listener it
// replaced is not running on another thread and is never called again.
template <typename Argument>
class BoundListenerSlot {
public:
    using Function = std::function<void(Argument)>;

    void bind(Function function) {
        std::shared_ptr<Cell> cell =
            function ? std::make_shared<Cell>(std::move(function)) : nullptr;
        std::shared_ptr<Cell> replaced = m_cell.with(
            [&](std::shared_ptr<Cell>& current) { return std::exchange(current, cell); });
        if (replaced) {
            replaced->close();
        }
    }

    void unbind() { bind(nullptr); }

    // Answers whether a listener was called.
    bool call(Argument argument) const {
        std::shared_ptr<Cell> cell = m_cell.get();
        return cell && cell->enter([&](const Function& function) { function(argument); });
    }

    bool isBound() const { return m_cell.get() != nullptr; }

private:
    using Cell = ListenerCell<Function>;
    base::Guarded<std::shared_ptr<Cell>> m_cell;
};
