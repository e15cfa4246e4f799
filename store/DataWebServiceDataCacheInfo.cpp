/*
 * Fills a cache record by moving its strings in, and writes it as a JSON object with date as a
 * number beside three quoted texts.
 */
#include "store/DataWebServiceDataCacheInfo.h"

#include <utility>

DataWebServiceDataCacheInfo::DataWebServiceDataCacheInfo(std::string id_, std::string url_,
                                                         std::string res_, long date_)
    : id(std::move(id_)), url(std::move(url_)), res(std::move(res_)), date(date_) {}

std::string DataWebServiceDataCacheInfo::toJson() const {
    return jsonObject(
        JsonStyle::Tight,
        {{"id", quoted(id)}, {"url", quoted(url)}, {"res", quoted(res)}, {"date", number(date)}});
}
