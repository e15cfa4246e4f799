// Any thread (a value); store() reaches the database, which serialises its queries.
#pragma once

#include <string>
#include <vector>

#include "store/DataCardAudioInfo.h"

// What one of the web service's two card audio answers says: the card it is about and that
// card's audios, in answer order, as records not yet stored (no ids).
class WumbleCardAudioAnswer {
public:
    // A card answer ("data"."cardId", "audios" of type 0, each "attUrl" without its first
    // character). An unparsable body is logged with the parser's error code.
    static WumbleCardAudioAnswer fromCardAnswer(const std::string& body,
                                                const std::string& serviceBaseUrl);
    // A resource answer ("data"."resourceId"; "audios" of type 1, then "descAudio" and
    // "pronAudio" of type 0, each "attUrl" whole).
    static WumbleCardAudioAnswer fromResourceAnswer(const std::string& body,
                                                    const std::string& serviceBaseUrl);

    // Makes the card's stored list the answer's: a stored record whose file URL the answer
    // names keeps its id and is updated, a new one is inserted under a fresh id, and stored
    // records the answer no longer names are removed. Answers the records with their ids.
    std::vector<DataCardAudioInfo> store() const;

    // "success" true and "data" holding the card's id as text
    bool successful = false;
    std::string cardId;
    // a card answer's "data"."audios" is an array
    bool hasAudioList = false;
    std::vector<DataCardAudioInfo> audios;
};
