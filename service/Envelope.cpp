#include "service/Envelope.h"

namespace service {

std::string ServiceRequest::field(const std::string& name) const {
    auto found = fields.find(name);
    return found == fields.end() ? std::string() : found->second;
}

void writeText(JsonWriter& writer, const std::string& text) {
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

void writeOptionalText(JsonWriter& writer, const std::optional<std::string>& text) {
    if (text) {
        writeText(writer, *text);
    } else {
        writer.Null();
    }
}

Answer successAnswer(const std::function<void(JsonWriter&)>& writeData) {
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writer.StartObject();
    writer.Key("success");
    writer.Bool(true);
    writer.Key("code");
    writer.Null();
    writer.Key("msg");
    writer.Null();
    writer.Key("data");
    if (writeData) {
        writeData(writer);
    } else {
        writer.Null();
    }
    writer.EndObject();
    Answer answer;
    answer.body.assign(buffer.GetString(), buffer.GetSize());
    return answer;
}

Answer failureAnswer(const std::string& code, const std::string& message) {
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writer.StartObject();
    writer.Key("success");
    writer.Bool(false);
    writer.Key("code");
    writeText(writer, code);
    writer.Key("msg");
    writeText(writer, message);
    writer.Key("data");
    writer.Null();
    writer.EndObject();
    Answer answer;
    answer.body.assign(buffer.GetString(), buffer.GetSize());
    return answer;
}

}  // namespace service
