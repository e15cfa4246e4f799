/*
 * Runs long random sequences of operations on the card table and on a simple in-memory model, and
 * requires the same answer from both at each step. The model keeps its rows in a vector in
 * insertion order and spells out the rules for duplicate ids, missing rows and shared tag numbers.
 * Records and lists are compared as JSON text, so a difference in a serialised field or in row
 * order shows up. The test parameter seeds the generator.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "StoreTest.h"
#include "store/DataCardBatchInfo.h"
#include "store/DataTableCard.h"

namespace {

// The card table as it should be: rows in stored order.
class CardModel {
public:
    // Only the id must be unique. A repeated id is refused and the stored row stays as it was,
    // while tag numbers and groups may repeat.
    bool insert(const DataCardInfo& card) {
        if (findIndex(card.id) >= 0) {
            return false;
        }
        m_rows.push_back(card);
        return true;
    }
    bool update(const DataCardInfo& card) {
        int index = findIndex(card.id);
        if (index < 0) {
            return false;
        }
        // The whole record is replaced in place, so an updated card keeps its position in the
        // lists.
        m_rows[index] = card;
        return true;
    }
    // Returns nothing because removing an unknown id is no failure: the test expects true from the
    // table whether or not the row existed.
    void remove(const std::string& id) {
        int index = findIndex(id);
        if (index >= 0) {
            m_rows.erase(m_rows.begin() + index);
        }
    }
    DataCardInfo find(const std::string& id) const {
        int index = findIndex(id);
        return index >= 0 ? m_rows[index] : DataCardInfo();
    }
    // A tag number counts as found only when exactly one row has it. If c1 and c2 both have 5,
    // matches reaches 2 and the result is a default record, the same as for no match.
    DataCardInfo find(int rfid) const {
        DataCardInfo found;
        int matches = 0;
        for (const auto& row : m_rows) {
            if (row.rfid == rfid) {
                found = row;
                ++matches;
            }
        }
        return matches == 1 ? found : DataCardInfo();
    }
    std::vector<DataCardInfo> list(const std::string& batchId) const {
        std::vector<DataCardInfo> cards;
        for (const auto& row : m_rows) {
            // An empty group id is no filter and selects all rows.
            if (batchId.empty() || row.batchId == batchId) {
                cards.push_back(row);
            }
        }
        return cards;
    }

private:
    int findIndex(const std::string& id) const {
        for (size_t i = 0; i < m_rows.size(); ++i) {
            if (m_rows[i].id == id) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    std::vector<DataCardInfo> m_rows;
};

std::string jsonOf(const std::vector<DataCardInfo>& cards) {
    std::string text;
    for (const auto& card : cards) {
        text += card.toJson() + "\n";
    }
    return text;
}

class StoreModelTest : public StoreTest, public testing::WithParamInterface<unsigned> {};

TEST_P(StoreModelTest, CardTableBehavesLikeTheModel) {
    // The seed alone determines the sequence, so a failing seed replays the same steps with the
    // same build.
    std::mt19937 random(GetParam());
    // Gives 0 to n-1, so n must be greater than zero.
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // few ids, groups and tag numbers, so that rows collide, share tags and come back
    const std::vector<std::string> pieces = {"a",  "'", "\"", "rfid", " OR 1=1", "%",   "_",
                                             "猫", "",  "\\", ";",    "--",      "NULL"};
    auto text = [&](int maxPieces) {
        std::string result;
        for (int n = pick(maxPieces + 1); n > 0; --n) {
            result += pieces[pick(static_cast<int>(pieces.size()))];
        }
        return result;
    };
    auto someId = [&] {
        std::string id = "c";
        id.append(std::to_string(pick(30)));
        // About one id in four gets a trailing quote, so "c7" and "c7'" are two different cards
        // and at most 60 ids exist.
        return pick(4) == 0 ? id.append("'") : id;
    };
    // Relies on the list having at least three entries.
    auto someGroup = [&] { return DataCardBatchInfo::s_batchIdList[pick(3)]; };
    auto someCard = [&] {
        // Tag numbers run from -2 to 37, which takes in zero and negative values.
        return DataCardInfo(someId(), someGroup(), pick(40) - 2, text(3), text(2));
    };

    const DataTableCard* table = DataTableCard::instance();
    CardModel model;
    for (int step = 0; step < 1500; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        // Insert owns two of the seven values and so comes up twice as often as each other
        // operation, which keeps the table filled.
        switch (pick(7)) {
            case 0:
            case 1: {
                DataCardInfo card = someCard();
                ASSERT_EQ(model.insert(card), table->insert(card));
                break;
            }
            case 2: {
                // An update normally starts from a stored row and changes one field at most. When
                // the id is unknown, and otherwise one time in five, a fresh card is used; its id
                // may not be stored, and then both sides must answer false.
                DataCardInfo card = model.find(someId());
                if (card.id.empty() || pick(5) == 0) {
                    card = someCard();
                }
                switch (pick(4)) {
                    case 0:
                        card.batchId = someGroup();
                        break;
                    case 1:
                        card.rfid = pick(40) - 2;
                        break;
                    case 2:
                        card.coverFileUrl = text(3);
                        break;
                    // Nothing is changed here, so an update identical to the stored row must also
                    // succeed.
                    default:
                        break;
                }
                ASSERT_EQ(model.update(card), table->update(card));
                break;
            }
            case 3: {
                std::string id = someId();
                model.remove(id);
                ASSERT_TRUE(table->remove(id));
                break;
            }
            case 4: {
                std::string id = someId();
                ASSERT_EQ(model.find(id).toJson(), table->find(id).toJson());
                break;
            }
            case 5: {
                int rfid = pick(40) - 2;
                ASSERT_EQ(model.find(rfid).toJson(), table->find(rfid).toJson());
                break;
            }
            default: {
                std::string group = pick(3) == 0 ? "" : someGroup();
                ASSERT_EQ(jsonOf(model.list(group)), jsonOf(table->list(group)));
                break;
            }
        }
    }
    // Compares the full contents once more, since the last steps may have been writes that no
    // later read looked at.
    EXPECT_EQ(jsonOf(model.list("")), jsonOf(table->list("")));
}

INSTANTIATE_TEST_SUITE_P(Seeds, StoreModelTest, testing::Values(1u, 20240611u, 977u));

}  // namespace
