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
            // the values outlive the statement's run, and its bindings are cleared after it
            result = sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                                       SQLITE_STATIC);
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
    ++m_changes;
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
        for (auto& [sql, statement] : m_statements) {
            sqlite3_finalize(statement);
        }
        m_statements.clear();
        m_compiled = 0;
        sqlite3_close_v2(m_connection);
        m_connection = nullptr;
        ++m_changes;
    }
}

DataBase::~DataBase() {
    close();
}

bool DataBase::exec(const std::string& sql, const Values& values) const {
    return run(sql, values, nullptr);
}

DataBase::Rows DataBase::query(const std::string& sql, const Values& values) {
    const QueryLock lock;
    Rows rows;
    m_queryBack = &rows;
    std::vector<const char*> texts;
    std::vector<const char*> names;
    const RowFunction handRow = [&](const RowView& row) {
        const int columnCount = row.columnCount();
        texts.resize(columnCount);
        names.resize(columnCount);
        for (int i = 0; i < columnCount; ++i) {
            texts[i] = row.text(i);
            names[i] = row.name(i);
        }
        callback(nullptr, columnCount, texts.data(), names.data());
    };
    run(sql, values, &handRow);
    m_queryBack = nullptr;
    return rows;
}

bool DataBase::each(const std::string& sql, const Values& values, const RowFunction& row) const {
    return run(sql, values, &row);
}

bool DataBase::selectEach(const std::string& sql, const Values& values,
                          const RowFunction& row) const {
    const QueryLock lock;
    return run(sql, values, &row);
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

int DataBase::RowView::columnCount() const {
    return sqlite3_column_count(m_statement);
}

const char* DataBase::RowView::name(int column) const {
    return sqlite3_column_name(m_statement, column);
}

const char* DataBase::RowView::text(int column) const {
    return reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
}

bool DataBase::RowView::integer(int column, long long& value) const {
    if (sqlite3_column_type(m_statement, column) != SQLITE_INTEGER) {
        return false;
    }
    value = sqlite3_column_int64(m_statement, column);
    return true;
}

sqlite3_stmt* DataBase::statementFor(const std::string& sql, bool& kept, int& result) const {
    kept = false;
    result = SQLITE_OK;
    const auto found = m_statements.find(sql);
    // one that is still stepping belongs to a caller further up this thread's stack
    if (found != m_statements.end() && !sqlite3_stmt_busy(found->second)) {
        kept = true;
        return found->second;
    }
    sqlite3_stmt* statement = nullptr;
    result = sqlite3_prepare_v2(m_connection, sql.c_str(), static_cast<int>(sql.size()), &statement,
                                nullptr);
    if (result != SQLITE_OK || statement == nullptr) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    ++m_compiled;
    if (found == m_statements.end() && m_statements.size() < kMaxKeptStatements) {
        m_statements.emplace(sql, statement);
        kept = true;
    }
    return statement;
}

bool DataBase::run(const std::string& sql, const Values& values, const RowFunction* row) const {
    if (m_connection == nullptr) {
        printSqlError("database is not open");
        return false;
    }
    // one statement at a time on the shared connection, so the error text is this one's
    sqlite3_mutex* connectionMutex = sqlite3_db_mutex(m_connection);
    sqlite3_mutex_enter(connectionMutex);

    bool kept = false;
    int result = SQLITE_OK;
    sqlite3_stmt* statement = statementFor(sql, kept, result);
    if (statement != nullptr) {
        result = bindValues(statement, values);
    }
    // a text without a statement compiles to none and succeeds, as it always did
    const bool autocommit = sqlite3_get_autocommit(m_connection) != 0;
    if (statement != nullptr && result == SQLITE_OK) {
        const RowView view(statement);
        while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
            if (row != nullptr) {
                (*row)(view);
            }
        }
        if (result == SQLITE_DONE) {
            result = SQLITE_OK;
        }
    }
    const bool ok = result == SQLITE_OK;
    if (!ok) {
        printSqlError(sqlite3_errmsg(m_connection));
    }
    // a ROLLBACK counts as reading nothing, and a failure may have rolled back on its own
    if (statement != nullptr && (!ok || !sqlite3_stmt_readonly(statement) ||
                                 autocommit != (sqlite3_get_autocommit(m_connection) != 0))) {
        ++m_changes;
    }
    if (kept) {
        // a kept statement holds no lock and no bound text between its uses
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    } else {
        sqlite3_finalize(statement);  // null is fine
    }
    sqlite3_mutex_leave(connectionMutex);
    return ok;
}
