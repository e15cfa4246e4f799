// Any thread (a value).
#pragma once

#include <string>
#include <vector>

#include "store/DataBaseInfo.h"

// One card group, such as the animal cards.
class DataCardBatchInfo final : public DataBaseInfo {
public:
    // the groups the app knows and shows, in showing order; "animal" first
    static inline const std::vector<std::string> s_batchIdList = {
        "animal", "ABC",         "astronomy", "earth", "worldHistory", "historyChronology",
        "ceshi",  "astrEnglish", "animalEn"};

    DataCardBatchInfo() = default;
    DataCardBatchInfo(std::string id, std::string synopsis);
    DataCardBatchInfo(const DataCardBatchInfo&) = default;
    DataCardBatchInfo(DataCardBatchInfo&&) = default;
    DataCardBatchInfo& operator=(const DataCardBatchInfo&) = default;
    DataCardBatchInfo& operator=(DataCardBatchInfo&&) = default;

    std::string toJson() const override;

    std::string id;
    std::string synopsis;
};
