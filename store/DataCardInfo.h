// Any thread (a value).
#pragma once

#include <string>

#include "store/DataBaseInfo.h"

// One picture card of the catalogue, found by the number of its RFID tag.
class DataCardInfo final : public DataBaseInfo {
public:
    DataCardInfo() = default;
    DataCardInfo(std::string id, std::string batchId, int rfid, std::string coverFileUrl,
                 std::string coverFileMd5);
    DataCardInfo(const DataCardInfo&) = default;
    DataCardInfo(DataCardInfo&&) = default;
    DataCardInfo& operator=(const DataCardInfo&) = default;
    DataCardInfo& operator=(DataCardInfo&&) = default;

    std::string toJson() const override;

    std::string id;
    std::string batchId;
    std::string coverFileUrl;
    std::string coverFileMd5;
    // -1 never equals a real tag number
    int rfid = -1;
};
