/*
 * Turns the web service's answer about a card or a resource into audio records, and brings the
 * local table in line with them. Both parsers pass the body through the same checks and return the
 * answer unfilled when one fails; they differ in the id member, the lists they read and how paths
 * are joined. Records have no id until store() matches them to existing rows by file URL.
 */
#include "cardgame/WumbleCardAudioAnswer.h"

#include <algorithm>

#include "base/JsonMembers.h"
#include "bridge/HostCalls.h"
#include "engine/core/Log.h"
#include "net/ServiceEnvelope.h"
#include "store/DataTableCardAudio.h"

namespace {

using Value = rapidjson::Value;

// The answer's "data" object when "success" is true and it names the card as text; an
// unparsable body is logged with the parser's error code.
const Value* successfulData(const net::ServiceEnvelope& envelope, const char* idMember) {
    if (!envelope.json()) {
        // a text refused before parsing (too deep, a raw NUL) has no parser error of its own
        const rapidjson::ParseErrorCode code = envelope.parseError() != rapidjson::kParseErrorNone
                                                   ? envelope.parseError()
                                                   : rapidjson::kParseErrorTermination;
        engine::logf(engine::LogPriority::Error, "main", "GetParseError %d \n",
                     static_cast<int>(code));
        return nullptr;
    }
    if (!envelope.success()) {
        return nullptr;
    }
    const Value* data = envelope.data();
    if (data == nullptr || !data->IsObject()) {
        return nullptr;
    }
    // An id that is missing or not text, such as a number, fails the whole answer; an empty text
    // passes.
    const Value* id = base::member(*data, idMember);
    if (id == nullptr || !id->IsString()) {
        return nullptr;
    }
    return data;
}

// An item without a text "attUrl" names no file and is passed over.
void appendAudio(std::vector<DataCardAudioInfo>& audios, const Value& item,
                 const std::string& cardId, const std::string& serviceBaseUrl, bool dropFirst,
                 DataCardAudioInfo::AudioType type) {
    const Value* attUrl = base::member(item, "attUrl");
    if (attUrl == nullptr || !attUrl->IsString()) {
        return;
    }
    // The explicit length keeps a path whole even if it holds a NUL character.
    std::string path(attUrl->GetString(), attUrl->GetStringLength());
    // The first character goes whatever it is: "/res/a.mp3" becomes "res/a.mp3", and the join
    // below puts one slash back. An empty path is left alone.
    if (dropFirst && !path.empty()) {
        path.erase(0, 1);
    }
    audios.emplace_back("", cardId, serviceBaseUrl + "/" + path, base::textMember(item, "md5"),
                        type);
}

void appendAudios(std::vector<DataCardAudioInfo>& audios, const Value& data, const char* member,
                  const std::string& cardId, const std::string& serviceBaseUrl, bool dropFirst,
                  DataCardAudioInfo::AudioType type) {
    const Value* list = base::arrayMember(data, member);
    if (list == nullptr) {
        return;
    }
    for (const Value& item : list->GetArray()) {
        appendAudio(audios, item, cardId, serviceBaseUrl, dropFirst, type);
    }
}

}  // namespace

WumbleCardAudioAnswer WumbleCardAudioAnswer::fromCardAnswer(const std::string& body,
                                                            const std::string& serviceBaseUrl) {
    WumbleCardAudioAnswer answer;
    // Must stay alive while data is used, since data is a pointer obtained from it.
    const net::ServiceEnvelope envelope(body);
    const Value* data = successfulData(envelope, "cardId");
    if (data == nullptr) {
        return answer;
    }
    answer.successful = true;
    answer.cardId = base::textMember(*data, "cardId");
    // Tells a missing list from an empty one, as both leave audios empty.
    answer.hasAudioList = base::arrayMember(*data, "audios") != nullptr;
    appendAudios(answer.audios, *data, "audios", answer.cardId, serviceBaseUrl, true,
                 DataCardAudioInfo::MainAudio);
    return answer;
}

WumbleCardAudioAnswer WumbleCardAudioAnswer::fromResourceAnswer(const std::string& body,
                                                                const std::string& serviceBaseUrl) {
    WumbleCardAudioAnswer answer;
    const net::ServiceEnvelope envelope(body);
    const Value* data = successfulData(envelope, "resourceId");
    if (data == nullptr) {
        return answer;
    }
    answer.successful = true;
    answer.cardId = base::textMember(*data, "resourceId");
    // Set without looking at the members, so a resource with no audio at all still counts as
    // having a list.
    answer.hasAudioList = true;
    appendAudios(answer.audios, *data, "audios", answer.cardId, serviceBaseUrl, false,
                 DataCardAudioInfo::AdditionalSound);
    appendAudios(answer.audios, *data, "descAudio", answer.cardId, serviceBaseUrl, false,
                 DataCardAudioInfo::MainAudio);
    // A single object rather than a list, so it adds at most one record, after those of the two
    // lists.
    if (const Value* pron = base::objectMember(*data, "pronAudio")) {
        appendAudio(answer.audios, *pron, answer.cardId, serviceBaseUrl, false,
                    DataCardAudioInfo::MainAudio);
    }
    return answer;
}

// Makes the card's rows equal to audios and returns the records with their ids, in the answer's
// order. With rows A and B stored and an answer of B and C, B keeps its id and is updated, C is
// inserted under a new id and A is removed. Empty audios therefore remove every row listed for
// cardId.
std::vector<DataCardAudioInfo> WumbleCardAudioAnswer::store() const {
    const DataTableCardAudio* table = DataTableCardAudio::instance();
    std::vector<DataCardAudioInfo> local = table->list(cardId);
    std::vector<DataCardAudioInfo> stored;
    stored.reserve(audios.size());
    // Taken by copy, because the method is const and the id is set on the record.
    for (DataCardAudioInfo audio : audios) {
        auto match = std::find_if(local.begin(), local.end(), [&](const DataCardAudioInfo& row) {
            return row.fileUrl == audio.fileUrl;
        });
        if (match != local.end()) {
            audio.id = match->id;
            table->update(audio);
            // A row is used up by its first match, so a URL that occurs twice in the answer can't
            // claim the same id twice. The id is read before this, as erasing invalidates match.
            local.erase(match);
        } else {
            audio.id = createUUID();
            table->insert(audio);
        }
        stored.push_back(std::move(audio));
    }
    // Only after the whole answer is matched does local hold just the rows it no longer names.
    for (const DataCardAudioInfo& left : local) {
        table->remove(left.id);
    }
    return stored;
}
