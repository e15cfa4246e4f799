// Any thread.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "store/DataBase.h"
#include "store/DataCardInfo.h"
#include "store/DataFileInfo.h"
#include "store/LookupMemo.h"

// table_card: the card catalogue.
class DataTableCard {
public:
    static DataTableCard* instance();

    bool init() const;
    bool insert(const DataCardInfo& card) const;
    // Every card when batchId is empty, else that group's cards; in stored order.
    std::vector<DataCardInfo> list(const std::string& batchId) const;
    // As list(batchId), each card with the file record that
    // DataTableFile::findBySourceUrl finds for its cover (an empty one when it has none): one
    // statement for them all.
    std::vector<std::pair<DataCardInfo, DataFileInfo>> listWithCovers(
        const std::string& batchId) const;
    DataCardInfo find(const std::string& id) const;
    // A tag number that two cards share finds no card. Kept while the store is unchanged.
    DataCardInfo find(int rfid) const;
    bool update(const DataCardInfo& card) const;
    // One statement: inserts the card, or writes it over the stored row of its id (a card the
    // service moved to another group is still that row).
    bool insertOrUpdate(const DataCardInfo& card) const;
    bool remove(const std::string& id) const;
    bool drop() const;
    DataCardInfo dataRowToDataCardInfo(const DataBase::Row& row) const;

private:
    DataTableCard() = default;

    mutable store::LookupMemo<int, DataCardInfo> m_byTag;
};
