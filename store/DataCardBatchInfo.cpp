/*
 * Fills a card group's record and writes it as spaced JSON with id before synopsis.
 */
#include "store/DataCardBatchInfo.h"

#include <utility>

DataCardBatchInfo::DataCardBatchInfo(std::string id_, std::string synopsis_)
    : id(std::move(id_)), synopsis(std::move(synopsis_)) {}

std::string DataCardBatchInfo::toJson() const {
    return jsonObject(JsonStyle::Spaced, {{"id", quoted(id)}, {"synopsis", quoted(synopsis)}});
}
