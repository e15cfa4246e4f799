/*
 * Keeps the audio files of the cards in SQLite, one row per file, tied to a card by cardId. Rows
 * become records in audioFrom(), whether a query here fetched them or a caller hands one in. The
 * object has no state of its own: each operation is a statement on the shared DataBase, and
 * update() reads the stored row first.
 */
#include "store/DataTableCardAudio.h"

#include "store/ColumnUpdate.h"
#include "store/RowReader.h"
#include "store/TableInstance.h"

namespace {

// The cast doesn't check the number. The enum's underlying type is int, so a stored 5 stays 5 and
// equals neither named type.
DataCardAudioInfo audioFrom(const RowReader& reader) {
    return DataCardAudioInfo(
        reader.text("id"), reader.text("cardId"), reader.text("fileUrl"), reader.text("fileMd5"),
        static_cast<DataCardAudioInfo::AudioType>(reader.integer("audioType")));
}

}  // namespace

DataTableCardAudio* DataTableCardAudio::instance() {
    return store::tableInstance<DataTableCardAudio>(
        [] { return new DataTableCardAudio(); },
        [] { store::printInitFailure("DataTableCardAudio init faild! \n"); });
}

// The index serves list(), which filters by cardId; without it SQLite would scan the whole table
// for each card.
bool DataTableCardAudio::init() const {
    auto* database = DataBase::instance();
    return database->exec(
               "CREATE TABLE IF NOT EXISTS table_card_audio( id TEXT PRIMARY KEY NOT NULL, cardId "
               "TEXT NOT NULL, fileUrl TEXT NOT NULL, fileMd5 TEXT NOT NULL, audioType INTEGER NOT "
               "NULL )") &&
           database->exec(
               "CREATE INDEX IF NOT EXISTS index_card_audio_cardId ON table_card_audio(cardId)");
}

bool DataTableCardAudio::insert(const DataCardAudioInfo& audio) const {
    return DataBase::instance()->exec(
        "INSERT INTO table_card_audio(id, cardId, fileUrl, fileMd5, audioType) VALUES(?, ?, ?, ?, "
        "?)",
        {audio.id, audio.cardId, audio.fileUrl, audio.fileMd5, audio.audioType});
}

std::vector<DataCardAudioInfo> DataTableCardAudio::list(const std::string& cardId) const {
    return DataBase::instance()->select<DataCardAudioInfo>(
        "SELECT * FROM table_card_audio WHERE cardId=?", {cardId}, audioFrom);
}

DataCardAudioInfo DataTableCardAudio::find(const std::string& id) const {
    return DataBase::instance()->selectOne<DataCardAudioInfo>(
        "SELECT * FROM table_card_audio WHERE id=?", {id}, audioFrom);
}

// Compares with the stored row and passes on only the columns that differ. A new cardId moves the
// audio to another card, while the id must already be stored.
bool DataTableCardAudio::update(const DataCardAudioInfo& audio) const {
    DataCardAudioInfo stored = find(audio.id);
    if (stored.id.empty()) {
        return false;
    }
    ColumnUpdate changes;
    changes.setIfChanged("cardId", stored.cardId, audio.cardId);
    changes.setIfChanged("fileUrl", stored.fileUrl, audio.fileUrl);
    changes.setIfChanged("fileMd5", stored.fileMd5, audio.fileMd5);
    changes.setIfChanged("audioType", stored.audioType, audio.audioType);
    return changes.apply("table_card_audio", "id", audio.id);
}

bool DataTableCardAudio::remove(const std::string& id) const {
    return DataBase::instance()->exec("DELETE FROM table_card_audio WHERE id=?", {id});
}

// The cardId index goes with the table, so init() has to run before the next insert.
bool DataTableCardAudio::drop() const {
    return DataBase::instance()->exec("DROP TABLE table_card_audio");
}

DataCardAudioInfo DataTableCardAudio::dataRowToDataCardAudioInfo(const DataBase::Row& row) const {
    return audioFrom(RowReader(row));
}
