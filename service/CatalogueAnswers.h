// Any thread.
#pragma once

#include "service/Catalogue.h"
#include "service/Envelope.h"

namespace service {

// The catalogue endpoints. File addresses come in the forms the app builds URLs from:
// a card list's "coverImage"."attUrl" and a resource answer's "attUrl" are relative
// ("files/..."); a group list's "iconPath" and a card answer's "attUrl" start with "/".

// "/api/card/app/type/list.do": [{"typeName", "typeDesc"}].
Answer cardTypeListAnswer(const Catalogue& catalogue);
// "/resource/batch/list/summary.do": [{"batchId", "batchDesc", "isUsable"}].
Answer batchListAnswer(const Catalogue& catalogue);
// "/api/card/res/list.do": the first group's cards,
// [{"resourceId", "ownerId", "rfId", "coverImage": {"attUrl", "md5"} or null, "attSize"}].
Answer firstGroupCardListAnswer(const Catalogue& catalogue);
// "/api/card/app/list.do" with "cardType":
// [{"cardId", "cardType", "rfId", "iconPath", "iconMd5", "attSize"}].
Answer groupCardListAnswer(const Catalogue& catalogue, const ServiceRequest& request);
// "/api/card/app/get.do" with "RFID": {"cardId", "audios": [{"attUrl", "md5"}]}.
Answer cardAudioAnswer(const Catalogue& catalogue, const ServiceRequest& request);
// "/api/card/res/get.do" with "RFID", for a card of the first group:
// {"resourceId", "audios": [...], "descAudio": [...], "pronAudio": {...}}.
Answer resourceAudioAnswer(const Catalogue& catalogue, const ServiceRequest& request);

}  // namespace service
