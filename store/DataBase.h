// Any thread, except init(), which runs before other threads use the store.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_mutex;
struct sqlite3_stmt;

// The one connection to the app's database file.
class DataBase {
public:
    // column name → value as text; SQL NULL reads as "NULL"
    using Row = std::map<std::string, std::string>;
    using Rows = std::vector<Row>;
    // a value bound to a statement parameter: integer columns as integers, text as text
    using Value = std::variant<long long, std::string>;
    using Values = std::vector<Value>;

    static inline const std::string sm_dbVersion = "v1.1";
    // Serialises every query of the store: query() fills the one vector that m_queryBack
    // points to, and a DataBaseTransaction holds it from its start to its end. The store's
    // own functions take it; a test may hold it to make the store's readers wait.
    static std::mutex sm_mutex;

    // One result row as the statement holds it, for the row function of each(); valid only
    // during that call. Read it with RowReader.
    class RowView {
    public:
        int columnCount() const;
        const char* name(int column) const;
        // null for SQL NULL
        const char* text(int column) const;
        // the column's value as an integer when SQLite holds one; false otherwise
        bool integer(int column, long long& value) const;

    private:
        friend class DataBase;
        explicit RowView(sqlite3_stmt* statement) : m_statement(statement) {}
        sqlite3_stmt* m_statement;
    };
    // Runs on the calling thread with the connection held.
    using RowFunction = std::function<void(const RowView&)>;

    static DataBase* instance();

    // <writable directory>quillmoor_db_<version>
    static std::string filePath();

    // Closes any open connection and opens filePath() again.
    bool init();

    bool exec(const std::string& sql, const Values& values = {}) const;
    // Every result row as texts; takes the query lock itself.
    Rows query(const std::string& sql, const Values& values = {});
    // Hands every result row to `row` as it comes, with no copy of its texts; false, after
    // printing the error, when the statement fails. Holds the connection, not the query
    // lock; the tables are read through the selects below.
    bool each(const std::string& sql, const Values& values, const RowFunction& row) const;
    // each() with the query lock held, for the rows of the app's tables.
    bool selectEach(const std::string& sql, const Values& values, const RowFunction& row) const;

    // The queries of the table classes, each under the query lock: every row read by
    // `convert` from a RowReader over it (defined in store/RowReader.h). `convert` runs with
    // the lock held and must not call into the store.
    // Every row's record, in the order SQLite answers them; those gathered before a failure.
    template <class Record, class Convert>
    std::vector<Record> select(const std::string& sql, const Values& values, Convert convert) const;
    // The record of the only row the statement answers; a default one when it answers none
    // or several.
    template <class Record, class Convert>
    Record selectOne(const std::string& sql, const Values& values, Convert convert) const;
    // The first row's record, or a default one.
    template <class Record, class Convert>
    Record selectFirst(const std::string& sql, const Values& values, Convert convert) const;

    // Statements compiled from their text since the file was opened; for tests and benchmarks.
    size_t compiledStatements() const { return m_compiled.load(); }
    // Moves on with every statement that may have changed what the tables hold (one that
    // writes, fails, or begins or ends a transaction) and with every open or close of the
    // file; the same number means the same rows.
    uint64_t changeCount() const { return m_changes.load(); }

    static int callback(void* context, int columnCount, const char* const* values,
                        const char* const* names);

    ~DataBase();
    DataBase(const DataBase&) = delete;
    DataBase& operator=(const DataBase&) = delete;

private:
    friend class DataBaseTransaction;

    // What the store holds around a query: sm_mutex, except on a thread whose
    // DataBaseTransaction holds it already.
    class QueryLock {
    public:
        QueryLock();
        ~QueryLock();
        QueryLock(const QueryLock&) = delete;
        QueryLock& operator=(const QueryLock&) = delete;

    private:
        bool m_locked;
    };

    DataBase() = default;
    // The connection's own (recursive) mutex, which every statement holds; null when closed.
    sqlite3_mutex* connectionMutex() const;
    void close();
    bool run(const std::string& sql, const Values& values, const RowFunction* row) const;
    // The kept statement for the text, prepared on its first use; null, with SQLite's result,
    // when the text compiles to none. Unless `kept`, the caller finalizes it.
    sqlite3_stmt* statementFor(const std::string& sql, bool& kept, int& result) const;

    // statements kept for the life of the connection, so that none is compiled twice;
    // only under the connection's mutex
    static constexpr size_t kMaxKeptStatements = 128;
    mutable std::unordered_map<std::string, sqlite3_stmt*> m_statements;
    mutable std::atomic<size_t> m_compiled{0};
    // moved on under the connection's mutex, read anywhere
    mutable std::atomic<uint64_t> m_changes{0};
    sqlite3* m_connection = nullptr;
    static Rows* m_queryBack;
};

// the definitions of the selects
#include "store/RowReader.h"  // IWYU pragma: export
