/*
 * Fills a card record from its column values and writes it out as spaced JSON text.
 */
#include "store/DataCardInfo.h"

#include <utility>

// The tag number is the third argument but is initialised last, because members are initialised in
// the order the class declares them, whatever the list says.
DataCardInfo::DataCardInfo(std::string id_, std::string batchId_, int rfid_,
                           std::string coverFileUrl_, std::string coverFileMd5_)
    : id(std::move(id_)),
      batchId(std::move(batchId_)),
      coverFileUrl(std::move(coverFileUrl_)),
      coverFileMd5(std::move(coverFileMd5_)),
      rfid(rfid_) {}

std::string DataCardInfo::toJson() const {
    return jsonObject(JsonStyle::Spaced, {{"id", quoted(id)},
                                          {"batchId", quoted(batchId)},
                                          {"rfid", number(rfid)},
                                          {"coverFileUrl", quoted(coverFileUrl)},
                                          {"coverFileMd5", quoted(coverFileMd5)}});
}
