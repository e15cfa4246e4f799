// Any thread; a transaction belongs to the thread that made it and ends on that thread.
#pragma once

struct sqlite3_mutex;

// One transaction on the shared connection that holds only this thread's statements: from
// its start to its end, other threads' queries wait for the store's query lock and their
// other statements for the connection, which this thread holds. This thread's own table
// operations run inside it as usual. Nothing else may be waited for while one is open.
class DataBaseTransaction {
public:
    DataBaseTransaction();
    // Commits what is not committed yet.
    ~DataBaseTransaction();
    DataBaseTransaction(const DataBaseTransaction&) = delete;
    DataBaseTransaction& operator=(const DataBaseTransaction&) = delete;

    // COMMIT; a commit that fails is rolled back, and false is answered. Later statements of
    // the thread run on their own again.
    bool commit();

    // Whether this thread holds a transaction.
    static bool heldByThisThread();

private:
    bool m_outermost = false;
    bool m_open = false;
    sqlite3_mutex* m_connectionMutex = nullptr;
};
