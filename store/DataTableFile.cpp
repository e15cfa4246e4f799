/*
 * Records which downloaded file belongs to which source URL, and deletes the file together with
 * its row. Rows become records in fileFrom(); the look-up by URL goes through the memo
 * m_bySourceUrl. Removal by id first reads the row, because only the row knows the file's name,
 * then hands the record to the other remove().
 */
#include "store/DataTableFile.h"

#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "store/ColumnUpdate.h"
#include "store/RowReader.h"
#include "store/TableInstance.h"

namespace {

// Only a plain name inside the writable directory: a stored name never reaches an
// asset or a path elsewhere.
std::string downloadedFilePath(const std::string& fileName) {
    // "cover.png" passes; "a/cover.png", "." and ".." give an empty path, which remove() takes as
    // no file to delete.
    if (fileName.empty() || fileName == "." || fileName == ".." ||
        fileName.find('/') != std::string::npos) {
        return "";
    }
    auto* files = engine::FileUtils::getInstance();
    return files->fullPathForFilename(files->getWritablePath() + fileName);
}

DataFileInfo fileFrom(const RowReader& reader) {
    DataFileInfo file;
    file.fileId = reader.text("fileId");
    file.sourceUrl = reader.text("sourceUrl");
    file.fileName = reader.text("fileName");
    file.fileMd5 = reader.text("fileMd5");
    return file;
}

}  // namespace

DataTableFile* DataTableFile::instance() {
    return store::tableInstance<DataTableFile>(
        [] { return new DataTableFile(); },
        [] { engine::log(engine::LogPriority::Error, "main", "DataTableFile init faild! \n"); });
}

// The sourceUrl index serves findBySourceUrl() and also the sub-query that
// DataTableCard::listWithCovers() runs for each card.
bool DataTableFile::init() const {
    auto* database = DataBase::instance();
    return database->exec(
               "CREATE TABLE IF NOT EXISTS table_file( fileId TEXT PRIMARY KEY NOT NULL, "
               "sourceUrl TEXT NOT NULL, fileName TEXT NOT NULL, fileMd5 TEXT NOT NULL )") &&
           database->exec(
               "CREATE INDEX IF NOT EXISTS index_file_sourceUrl ON table_file(sourceUrl)");
}

bool DataTableFile::insert(const DataFileInfo& file) const {
    return DataBase::instance()->exec(
        "INSERT INTO table_file(fileId, sourceUrl, fileName, fileMd5) VALUES(?, ?, ?, ?)",
        {file.fileId, file.sourceUrl, file.fileName, file.fileMd5});
}

std::vector<DataFileInfo> DataTableFile::list() const {
    return DataBase::instance()->select<DataFileInfo>("SELECT * FROM table_file", {}, fileFrom);
}

DataFileInfo DataTableFile::find(const std::string& fileId) const {
    return DataBase::instance()->selectOne<DataFileInfo>("SELECT * FROM table_file WHERE fileId=?",
                                                         {fileId}, fileFrom);
}

// sourceUrl is not unique, so this asks for the first row, where find() on the primary key can
// match one at most.
DataFileInfo DataTableFile::findBySourceUrl(const std::string& url) const {
    return m_bySourceUrl.find(url, [&url] {
        return DataBase::instance()->selectFirst<DataFileInfo>(
            "SELECT * FROM table_file WHERE sourceUrl=?", {url}, fileFrom);
    });
}

// Changes the row only: a new fileName does not rename the file on disk.
bool DataTableFile::update(const DataFileInfo& file) const {
    DataFileInfo stored = find(file.fileId);
    if (stored.fileId.empty()) {
        return false;
    }
    ColumnUpdate changes;
    changes.setIfChanged("sourceUrl", stored.sourceUrl, file.sourceUrl);
    changes.setIfChanged("fileName", stored.fileName, file.fileName);
    changes.setIfChanged("fileMd5", stored.fileMd5, file.fileMd5);
    return changes.apply("table_file", "fileId", file.fileId);
}

// Uses the name in the given record, not the stored one, so the caller must pass the record as
// stored. The answer is that of the row's deletion alone; the result of removing the file is not
// looked at.
bool DataTableFile::remove(const DataFileInfo& file) const {
    std::string path = downloadedFilePath(file.fileName);
    if (!path.empty()) {
        engine::FileUtils::getInstance()->removeFile(path);  // a file already gone is fine
    }
    return DataBase::instance()->exec("DELETE FROM table_file WHERE fileId=?", {file.fileId});
}

bool DataTableFile::remove(const std::string& fileId) const {
    DataFileInfo found = find(fileId);
    // The record found is what gets deleted, file and row, so its id must be exactly the one asked
    // for.
    if (found.fileId.empty() || found.fileId != fileId) {
        return false;
    }
    return remove(found);
}

// Only the rows and their index go; the downloaded files stay in the writable directory, with no
// record left that names them.
bool DataTableFile::drop() const {
    return DataBase::instance()->exec("DROP TABLE table_file");
}

DataFileInfo DataTableFile::dataRowToDataUser(const DataBase::Row& row) const {
    return fileFrom(RowReader(row));
}
