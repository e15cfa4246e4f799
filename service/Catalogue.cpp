/*
 * Keeps the cards in one vector in the order they were added, and finds them through hash maps
 * that hold positions in it. Lookups hand out pointers into that vector, which hold only until
 * another card is added.
 */
#include "service/Catalogue.h"

#include <utility>

namespace service {

std::size_t Card::audioCount() const {
    return audios.size() + descAudios.size() + (pronAudio ? 1 : 0);
}

void Catalogue::addGroup(CardGroup group) {
    m_groups.push_back(std::move(group));
}

void Catalogue::addBatch(ProductionBatch batch) {
    m_batches.push_back(std::move(batch));
}

bool Catalogue::addCard(Card card) {
    if (m_byRfid.count(card.rfid) != 0 || m_byId.count(card.id) != 0) {
        return false;
    }
    // Taken before the push, so it is the position the card is about to get, 0 for the first.
    std::size_t index = m_cards.size();
    m_byRfid.emplace(card.rfid, index);
    m_byId.emplace(card.id, index);
    m_byGroup[card.group].push_back(index);
    m_cards.push_back(std::move(card));
    return true;
}

const Card* Catalogue::findByRfid(int rfid) const {
    auto found = m_byRfid.find(rfid);
    return found == m_byRfid.end() ? nullptr : &m_cards[found->second];
}

std::vector<const Card*> Catalogue::cardsOf(const std::string& group) const {
    std::vector<const Card*> cards;
    auto found = m_byGroup.find(group);
    if (found == m_byGroup.end()) {
        return cards;
    }
    cards.reserve(found->second.size());
    for (std::size_t index : found->second) {
        cards.push_back(&m_cards[index]);
    }
    return cards;
}

}  // namespace service
