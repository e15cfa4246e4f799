/*
 * Fills a card's audio record from its parts and writes it out as spaced JSON text through the
 * helpers of the base class.
 */
#include "store/DataCardAudioInfo.h"

#include <utility>

DataCardAudioInfo::DataCardAudioInfo(std::string id_, std::string cardId_, std::string fileUrl_,
                                     std::string fileMd5_, AudioType audioType_)
    : id(std::move(id_)),
      cardId(std::move(cardId_)),
      fileUrl(std::move(fileUrl_)),
      fileMd5(std::move(fileMd5_)),
      audioType(audioType_) {}

std::string DataCardAudioInfo::toJson() const {
    // The audio type goes out as its number, unquoted: a main audio is written as 0, an additional
    // sound as 1.
    return jsonObject(JsonStyle::Spaced, {{"id", quoted(id)},
                                          {"cardId", quoted(cardId)},
                                          {"fileUrl", quoted(fileUrl)},
                                          {"fileMd5", quoted(fileMd5)},
                                          {"audioType", number(audioType)}});
}
