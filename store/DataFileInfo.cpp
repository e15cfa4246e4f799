/*
 * Writes a downloaded file's record as spaced JSON, all four fields as quoted text, empty ones
 * included.
 */
#include "store/DataFileInfo.h"

std::string DataFileInfo::toJson() const {
    return jsonObject(JsonStyle::Spaced, {{"fileId", quoted(fileId)},
                                          {"sourceUrl", quoted(sourceUrl)},
                                          {"fileName", quoted(fileName)},
                                          {"fileMd5", quoted(fileMd5)}});
}
