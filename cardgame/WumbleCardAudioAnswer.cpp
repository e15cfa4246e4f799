#include "cardgame/WumbleCardAudioAnswer.h"

#include <rapidjson/document.h>

#include <algorithm>

#include "base/BoundedJson.h"
#include "bridge/HostCalls.h"
#include "engine/core/Log.h"
#include "store/DataTableCardAudio.h"

namespace {

using Value = rapidjson::Value;

// The answer's "data" object when "success" is true and it names the card as text.
const Value* successfulData(const rapidjson::Document& document, const char* idMember) {
    if (!document.IsObject()) {
        return nullptr;
    }
    auto success = document.FindMember("success");
    if (success == document.MemberEnd() || !success->value.IsBool() || !success->value.GetBool()) {
        return nullptr;
    }
    auto data = document.FindMember("data");
    if (data == document.MemberEnd() || !data->value.IsObject()) {
        return nullptr;
    }
    auto id = data->value.FindMember(idMember);
    if (id == data->value.MemberEnd() || !id->value.IsString()) {
        return nullptr;
    }
    return &data->value;
}

std::string textMember(const Value& object, const char* name) {
    auto member = object.FindMember(name);
    if (member == object.MemberEnd() || !member->value.IsString()) {
        return {};
    }
    return std::string(member->value.GetString(), member->value.GetStringLength());
}

// An item without a text "attUrl" names no file and is passed over.
void appendAudio(std::vector<DataCardAudioInfo>& audios, const Value& item,
                 const std::string& cardId, const std::string& serviceBaseUrl, bool dropFirst,
                 DataCardAudioInfo::AudioType type) {
    if (!item.IsObject()) {
        return;
    }
    auto attUrl = item.FindMember("attUrl");
    if (attUrl == item.MemberEnd() || !attUrl->value.IsString()) {
        return;
    }
    std::string path(attUrl->value.GetString(), attUrl->value.GetStringLength());
    if (dropFirst && !path.empty()) {
        path.erase(0, 1);
    }
    audios.emplace_back("", cardId, serviceBaseUrl + "/" + path, textMember(item, "md5"), type);
}

void appendAudios(std::vector<DataCardAudioInfo>& audios, const Value& data, const char* member,
                  const std::string& cardId, const std::string& serviceBaseUrl, bool dropFirst,
                  DataCardAudioInfo::AudioType type) {
    auto list = data.FindMember(member);
    if (list == data.MemberEnd() || !list->value.IsArray()) {
        return;
    }
    for (const Value& item : list->value.GetArray()) {
        appendAudio(audios, item, cardId, serviceBaseUrl, dropFirst, type);
    }
}

bool parse(rapidjson::Document& document, const std::string& body) {
    if (!base::parseBoundedJson(document, body)) {
        // a text refused before parsing (too deep, a raw NUL) has no parser error of its own
        const rapidjson::ParseErrorCode code =
            document.HasParseError() ? document.GetParseError() : rapidjson::kParseErrorTermination;
        engine::logf(engine::LogPriority::Error, "main", "GetParseError %d \n",
                     static_cast<int>(code));
        return false;
    }
    return true;
}

}  // namespace

WumbleCardAudioAnswer WumbleCardAudioAnswer::fromCardAnswer(const std::string& body,
                                                            const std::string& serviceBaseUrl) {
    WumbleCardAudioAnswer answer;
    rapidjson::Document document;
    if (!parse(document, body)) {
        return answer;
    }
    const Value* data = successfulData(document, "cardId");
    if (data == nullptr) {
        return answer;
    }
    answer.successful = true;
    answer.cardId = textMember(*data, "cardId");
    auto audios = data->FindMember("audios");
    answer.hasAudioList = audios != data->MemberEnd() && audios->value.IsArray();
    appendAudios(answer.audios, *data, "audios", answer.cardId, serviceBaseUrl, true,
                 DataCardAudioInfo::MainAudio);
    return answer;
}

WumbleCardAudioAnswer WumbleCardAudioAnswer::fromResourceAnswer(const std::string& body,
                                                                const std::string& serviceBaseUrl) {
    WumbleCardAudioAnswer answer;
    rapidjson::Document document;
    if (!parse(document, body)) {
        return answer;
    }
    const Value* data = successfulData(document, "resourceId");
    if (data == nullptr) {
        return answer;
    }
    answer.successful = true;
    answer.cardId = textMember(*data, "resourceId");
    answer.hasAudioList = true;
    appendAudios(answer.audios, *data, "audios", answer.cardId, serviceBaseUrl, false,
                 DataCardAudioInfo::AdditionalSound);
    appendAudios(answer.audios, *data, "descAudio", answer.cardId, serviceBaseUrl, false,
                 DataCardAudioInfo::MainAudio);
    auto pron = data->FindMember("pronAudio");
    if (pron != data->MemberEnd() && pron->value.IsObject()) {
        appendAudio(answer.audios, pron->value, answer.cardId, serviceBaseUrl, false,
                    DataCardAudioInfo::MainAudio);
    }
    return answer;
}

std::vector<DataCardAudioInfo> WumbleCardAudioAnswer::store() const {
    const DataTableCardAudio* table = DataTableCardAudio::instance();
    std::vector<DataCardAudioInfo> local = table->list(cardId);
    std::vector<DataCardAudioInfo> stored;
    stored.reserve(audios.size());
    for (DataCardAudioInfo audio : audios) {
        auto match = std::find_if(local.begin(), local.end(), [&](const DataCardAudioInfo& row) {
            return row.fileUrl == audio.fileUrl;
        });
        if (match != local.end()) {
            audio.id = match->id;
            table->update(audio);
            local.erase(match);
        } else {
            audio.id = createUUID();
            table->insert(audio);
        }
        stored.push_back(std::move(audio));
    }
    for (const DataCardAudioInfo& left : local) {
        table->remove(left.id);
    }
    return stored;
}
