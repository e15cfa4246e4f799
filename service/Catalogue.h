// Any thread for const use; built on one thread, then shared read-only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace service {

// One file of the service's file folder, by its path inside that folder ("audio/x.mp3").
struct FileRef {
    std::string path;
    std::string md5;
    std::uint64_t size = 0;
    // what an audio file says, and in which language ("zh" or "en"); empty when not told
    std::string text;
    std::string language;
};

struct CardGroup {
    std::string typeName;
    std::optional<std::string> typeDesc;  // null in the answer when absent
};

struct ProductionBatch {
    std::string batchId;
    std::optional<std::string> batchDesc;
    bool usable = false;
};

struct Card {
    std::string id;
    std::string name;     // as a child says it, in Chinese
    std::string nameEn;   // the English name; empty when the card has none
    std::string group;    // a typeName
    std::string batchId;  // the production batch ("ownerId" in the first group's list)
    int rfid = 0;
    std::optional<FileRef> cover;
    // The first group's cards answer three lists: additional sounds ("audios"),
    // descriptions ("descAudio") and one pronunciation ("pronAudio"); every other
    // card has only "audios".
    std::vector<FileRef> audios;
    std::vector<FileRef> descAudios;
    std::optional<FileRef> pronAudio;

    std::size_t audioCount() const;
};

// The card catalogue the service answers from: groups, production batches, cards.
class Catalogue {
public:
    // The group whose cards are listed and looked up through the "res" endpoints.
    static constexpr const char* kFirstGroup = "animal";

    void addGroup(CardGroup group);
    void addBatch(ProductionBatch batch);
    // False when the card's id or tag number is already taken.
    bool addCard(Card card);

    const std::vector<CardGroup>& groups() const { return m_groups; }
    const std::vector<ProductionBatch>& batches() const { return m_batches; }
    const std::vector<Card>& cards() const { return m_cards; }

    const Card* findByRfid(int rfid) const;
    std::vector<const Card*> cardsOf(const std::string& group) const;

private:
    std::vector<CardGroup> m_groups;
    std::vector<ProductionBatch> m_batches;
    std::vector<Card> m_cards;
    std::unordered_map<int, std::size_t> m_byRfid;
    std::unordered_map<std::string, std::size_t> m_byId;
    std::unordered_map<std::string, std::vector<std::size_t>> m_byGroup;
};

}  // namespace service
