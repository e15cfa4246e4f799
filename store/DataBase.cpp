#include "store/DataBase.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/core/FileUtils.h"
#include "store/DataBaseTransaction.h"

std::mutex DataBase::sm_mutex;
DataBase::Rows* DataBase::m_queryBack = nullptr;

namespace {

// Chosen by measurement (bench/store_bench.cpp): WAL with NORMAL commits without waiting
// for the disk on every statement, and a crash can lose only the last commits, never
// the file.
constexpr const char* kJournalMode = "PRAGMA journal_mode=WAL";
constexpr const char* kSynchronous = "PRAGMA synchronous=NORMAL";

namespace fs = std::filesystem;

// The data folder and the store's files are the app's alone, as a phone's private storage is;
// a folder or file found open to others is closed again.
void makePrivate(const std::string& databasePath) {
    std::error_code ignored;
    const fs::path file(databasePath);
    fs::permissions(file.parent_path(), fs::perms::owner_all, fs::perm_options::replace, ignored);
    if (!fs::exists(file, ignored)) {
        // empty: there is nothing to read before its permissions are set below
        std::ofstream created(file, std::ios::binary);
    }
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const fs::path path = databasePath + suffix;
        if (fs::is_regular_file(path, ignored)) {
            fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write,
                            fs::perm_options::replace, ignored);
        }
    }
}

void printSqlError(const char* message) {
    std::printf("SQL error: %s\n", message);
    std::fflush(stdout);
}

int bindValues(sqlite3_stmt* statement, const DataBase::Values& values) {
    int index = 1;
    for (const auto& value : values) {
        int result = SQLITE_OK;
        if (const auto* number = std::get_if<long long>(&value)) {
            result = sqlite3_bind_int64(statement, index, *number);
        } else {
            const auto& text = std::get<std::string>(value);
            result = sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                                       SQLITE_TRANSIENT);
        }
        if (result != SQLITE_OK) {
            return result;
        }
        ++index;
    }
    return SQLITE_OK;
}

}  // namespace

DataBase* DataBase::instance() {
    static DataBase* const database = [] {
        auto* created = new DataBase();
        if (!created->init()) {
            std::printf("DataBase Init Final");
            std::fflush(stdout);
        }
        return created;
    }();
    return database;
}

std::string DataBase::filePath() {
    return engine::FileUtils::getInstance()->getWritablePath() + "quillmoor_db_" + sm_dbVersion;
}

bool DataBase::init() {
    close();
    const std::string path = filePath();
    // SQLite gives its journal files the database file's permissions
    makePrivate(path);
    sqlite3* connection = nullptr;
    int result = sqlite3_open_v2(path.c_str(), &connection,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                 nullptr);
    if (result != SQLITE_OK) {
        sqlite3_close(connection);
        std::printf("sqlite open final\n");
        std::fflush(stdout);
        return false;
    }
    m_connection = connection;
    // a file that cannot switch mode still works in its old one
    exec(kJournalMode);
    exec(kSynchronous);
    return true;
}

DataBase::QueryLock::QueryLock() : m_locked(!DataBaseTransaction::heldByThisThread()) {
    if (m_locked) {
        sm_mutex.lock();
    }
}

DataBase::QueryLock::~QueryLock() {
    if (m_locked) {
        sm_mutex.unlock();
    }
}

sqlite3_mutex* DataBase::connectionMutex() const {
    return m_connection != nullptr ? sqlite3_db_mutex(m_connection) : nullptr;
}

void DataBase::close() {
    if (m_connection != nullptr) {
        sqlite3_close_v2(m_connection);
        m_connection = nullptr;
    }
}

DataBase::~DataBase() {
    close();
}

bool DataBase::exec(const std::string& sql, const Values& values) const {
    return run(sql, values, false);
}

DataBase::Rows DataBase::query(const std::string& sql, const Values& values) {
    Rows rows;
    m_queryBack = &rows;
    run(sql, values, true);
    m_queryBack = nullptr;
    return rows;
}

int DataBase::callback(void*, int columnCount, const char* const* values,
                       const char* const* names) {
    Row row;
    for (int i = 0; i < columnCount; ++i) {
        row[names[i]] = values[i] != nullptr ? values[i] : "NULL";
    }
    m_queryBack->push_back(std::move(row));
    return 0;
}

bool DataBase::run(const std::string& sql, const Values& values, bool handRows) const {
    if (m_connection == nullptr) {
        printSqlError("database is not open");
        return false;
    }
    // one statement at a time on the shared connection, so the error text is this one's
    sqlite3_mutex* connectionMutex = sqlite3_db_mutex(m_connection);
    sqlite3_mutex_enter(connectionMutex);

    sqlite3_stmt* statement = nullptr;
    int result = sqlite3_prepare_v2(m_connection, sql.c_str(), static_cast<int>(sql.size()),
                                    &statement, nullptr);
    if (result == SQLITE_OK && statement != nullptr) {
        result = bindValues(statement, values);
    }
    if (result == SQLITE_OK && statement != nullptr) {
        std::vector<const char*> texts;
        std::vector<const char*> names;
        while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
            if (!handRows) {
                continue;
            }
            int columnCount = sqlite3_column_count(statement);
            texts.resize(columnCount);
            names.resize(columnCount);
            for (int i = 0; i < columnCount; ++i) {
                texts[i] = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
                names[i] = sqlite3_column_name(statement, i);
            }
            callback(nullptr, columnCount, texts.data(), names.data());
        }
        if (result == SQLITE_DONE) {
            result = SQLITE_OK;
        }
    }
    bool ok = result == SQLITE_OK;
    if (!ok) {
        printSqlError(sqlite3_errmsg(m_connection));
    }
    sqlite3_finalize(statement);
    sqlite3_mutex_leave(connectionMutex);
    return ok;
}
