#include "store/DataBaseTransaction.h"

#include <sqlite3.h>

#include "store/DataBase.h"

namespace {

thread_local bool t_holdsTransaction = false;

}  // namespace

DataBaseTransaction::DataBaseTransaction() {
    if (t_holdsTransaction) {
        return;  // an inner one is part of the outer
    }
    m_outermost = true;
    // the order every table operation takes them in: the query lock, then the connection
    DataBase::sm_mutex.lock();
    m_connectionMutex = DataBase::instance()->connectionMutex();
    if (m_connectionMutex != nullptr) {
        sqlite3_mutex_enter(m_connectionMutex);
    }
    t_holdsTransaction = true;
    m_open = DataBase::instance()->exec("BEGIN");
}

DataBaseTransaction::~DataBaseTransaction() {
    if (!m_outermost) {
        return;
    }
    commit();
    t_holdsTransaction = false;
    if (m_connectionMutex != nullptr) {
        sqlite3_mutex_leave(m_connectionMutex);
    }
    DataBase::sm_mutex.unlock();
}

bool DataBaseTransaction::commit() {
    if (!m_open) {
        return true;  // an inner one, or one already ended: nothing is held here
    }
    m_open = false;
    if (DataBase::instance()->exec("COMMIT")) {
        return true;
    }
    // a failed COMMIT can leave the transaction open, and every later statement in it
    DataBase::instance()->exec("ROLLBACK");
    return false;
}

bool DataBaseTransaction::heldByThisThread() {
    return t_holdsTransaction;
}
