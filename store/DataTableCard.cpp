/*
 * Keeps the card catalogue in SQLite and turns its rows into card records. Reads go through
 * cardFrom(), except listWithCovers(), which joins the file table and reads its columns by
 * position. Writes bind their values to placeholders, so text from a card is never part of the
 * SQL. The look-up by tag number goes through m_byTag, the one piece of state the object holds.
 */
#include "store/DataTableCard.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "store/ColumnUpdate.h"
#include "store/DataTableFile.h"
#include "store/RowReader.h"
#include "store/TableInstance.h"

namespace {

DataCardInfo cardFrom(const RowReader& reader) {
    return DataCardInfo(reader.text("id"), reader.text("batchId"), reader.integer("rfid"),
                        reader.text("coverFileUrl"), reader.text("coverFileMd5"));
}

}  // namespace

// The constructor is private, so the object is made in a lambda here, where it can be reached.
DataTableCard* DataTableCard::instance() {
    return store::tableInstance<DataTableCard>(
        [] { return new DataTableCard(); },
        [] { store::printInitFailure("DataTableCard init faild! \n"); });
}

// Both statements do nothing when their object exists, so a repeated call is harmless. The index
// is tried only after the table was made.
bool DataTableCard::init() const {
    auto* database = DataBase::instance();
    // every scan looks a card up by its tag number; the update and the card list read one
    // group at a time
    return database->exec(
               "CREATE TABLE IF NOT EXISTS table_card(id TEXT PRIMARY KEY NOT NULL, batchId TEXT "
               "NOT NULL, rfid INTEGER NOT NULL, coverFileUrl TEXT NOT NULL, coverFileMd5 TEXT NOT "
               "NULL)") &&
           database->exec("CREATE INDEX IF NOT EXISTS index_card_rfid ON table_card(rfid)");
}

// The id must be new, as it is the primary key; insertOrUpdate() also takes a stored one.
bool DataTableCard::insert(const DataCardInfo& card) const {
    return DataBase::instance()->exec(
        "INSERT INTO table_card(id, batchId, rfid, coverFileUrl, coverFileMd5) VALUES(?, ?, ?, ?, "
        "?)",
        {card.id, card.batchId, card.rfid, card.coverFileUrl, card.coverFileMd5});
}

std::vector<DataCardInfo> DataTableCard::list(const std::string& batchId) const {
    return batchId.empty() ? DataBase::instance()->select<DataCardInfo>("SELECT * FROM table_card",
                                                                        {}, cardFrom)
                           : DataBase::instance()->select<DataCardInfo>(
                                 "SELECT * FROM table_card WHERE batchId=?", {batchId}, cardFrom);
}

std::vector<std::pair<DataCardInfo, DataFileInfo>> DataTableCard::listWithCovers(
    const std::string& batchId) const {
    DataTableFile::instance();  // its table must be there for the join
    // The join picks one file row by its rowid, so a card appears once even when three files share
    // its cover URL. LEFT JOIN keeps the cards that have no file, and an empty cover URL matches
    // none.
    std::vector<std::pair<DataCardInfo, DataFileInfo>> cards;
    // the file row is the one a look-up by source URL finds first: the lowest row of the URL
    static const std::string select =
        "SELECT c.id, c.batchId, c.rfid, c.coverFileUrl, c.coverFileMd5, f.fileId, f.sourceUrl, "
        "f.fileName, f.fileMd5 FROM table_card AS c LEFT JOIN table_file AS f ON f.rowid = "
        "(SELECT rowid FROM table_file WHERE sourceUrl = c.coverFileUrl AND c.coverFileUrl <> '' "
        "ORDER BY rowid LIMIT 1)";
    static const std::string selectAll = select + " ORDER BY c.rowid";
    static const std::string selectGroup = select + " WHERE c.batchId=? ORDER BY c.rowid";
    // The statement and its values must be chosen by the same test: only selectGroup has a
    // placeholder to bind.
    DataBase::instance()->selectEach(
        batchId.empty() ? selectAll : selectGroup,
        batchId.empty() ? DataBase::Values() : DataBase::Values{batchId},
        [&](const DataBase::RowView& row) {
            // read by position: the columns are the ones named above, in that order
            auto text = [&row](int column) {
                const char* value = row.text(column);
                return std::string(value != nullptr ? value : "NULL");
            };
            long long rfid = 0;
            // A tag number that can't be read as an integer is parsed from its text: "17" gives
            // 17, text without leading digits gives 0. The clamp below then keeps the cast in
            // range, so 3000000000 becomes INT_MAX.
            if (!row.integer(2, rfid)) {
                rfid = std::strtoll(text(2).c_str(), nullptr, 10);
            }
            // Both names refer into the new element, so the assignments fill the vector directly;
            // they must not be kept past this row, as the next emplace_back may move the elements.
            auto& [card, cover] = cards.emplace_back();
            card = DataCardInfo(text(0), text(1),
                                static_cast<int>(std::clamp<long long>(rfid, INT_MIN, INT_MAX)),
                                text(3), text(4));
            // fileId is NOT NULL in table_file, so a null here can only mean that the join found
            // no row. The cover then stays empty, which reads as "not found".
            if (row.text(5) != nullptr) {  // a file row was found
                cover.fileId = text(5);
                cover.sourceUrl = text(6);
                cover.fileName = text(7);
                cover.fileMd5 = text(8);
            }
        });
    return cards;
}

DataCardInfo DataTableCard::find(const std::string& id) const {
    return DataBase::instance()->selectOne<DataCardInfo>("SELECT * FROM table_card WHERE id=?",
                                                         {id}, cardFrom);
}

DataCardInfo DataTableCard::find(int rfid) const {
    // The lambda is the query behind the memo; it captures the number by value.
    return m_byTag.find(rfid, [rfid] {
        return DataBase::instance()->selectOne<DataCardInfo>(
            "SELECT * FROM table_card WHERE rfid=?", {rfid}, cardFrom);
    });
}

bool DataTableCard::update(const DataCardInfo& card) const {
    DataCardInfo stored = find(card.id);
    // An empty id is how find() says that no such card is stored; there is nothing to compare with
    // then.
    if (stored.id.empty()) {
        return false;
    }
    // The id selects the row and is never among the changes.
    ColumnUpdate changes;
    changes.setIfChanged("batchId", stored.batchId, card.batchId);
    changes.setIfChanged("rfid", stored.rfid, card.rfid);
    changes.setIfChanged("coverFileUrl", stored.coverFileUrl, card.coverFileUrl);
    changes.setIfChanged("coverFileMd5", stored.coverFileMd5, card.coverFileMd5);
    return changes.apply("table_card", "id", card.id);
}

bool DataTableCard::insertOrUpdate(const DataCardInfo& card) const {
    return DataBase::instance()->exec(
        "INSERT INTO table_card(id, batchId, rfid, coverFileUrl, coverFileMd5) VALUES(?, ?, ?, ?, "
        "?) ON CONFLICT(id) DO UPDATE SET batchId=excluded.batchId, rfid=excluded.rfid, "
        "coverFileUrl=excluded.coverFileUrl, coverFileMd5=excluded.coverFileMd5",
        {card.id, card.batchId, card.rfid, card.coverFileUrl, card.coverFileMd5});
}

bool DataTableCard::remove(const std::string& id) const {
    return DataBase::instance()->exec("DELETE FROM table_card WHERE id=?", {id});
}

// SQLite drops the tag index along with the table; init() makes both again.
bool DataTableCard::drop() const {
    return DataBase::instance()->exec("DROP TABLE table_card");
}

DataCardInfo DataTableCard::dataRowToDataCardInfo(const DataBase::Row& row) const {
    return cardFrom(RowReader(row));
}
