// Any thread, except init(), which runs before other threads use the store.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_mutex;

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
    // Serialises every query-based table operation: query() fills the one vector that
    // m_queryBack points to.
    static std::mutex sm_mutex;

    // What a table operation holds around its query: sm_mutex, except on a thread whose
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

    static DataBase* instance();

    // <writable directory>quillmoor_db_<version>
    static std::string filePath();

    // Closes any open connection and opens filePath() again.
    bool init();

    bool exec(const std::string& sql, const Values& values = {}) const;
    // Callers hold sm_mutex from here until the rows are converted.
    Rows query(const std::string& sql, const Values& values = {});

    static int callback(void* context, int columnCount, const char* const* values,
                        const char* const* names);

    ~DataBase();
    DataBase(const DataBase&) = delete;
    DataBase& operator=(const DataBase&) = delete;

private:
    friend class DataBaseTransaction;

    DataBase() = default;
    // The connection's own (recursive) mutex, which every statement holds; null when closed.
    sqlite3_mutex* connectionMutex() const;
    void close();
    bool run(const std::string& sql, const Values& values, bool handRows) const;

    sqlite3* m_connection = nullptr;
    static Rows* m_queryBack;
};
