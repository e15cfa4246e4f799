/*
 * Turns request text into named fields and results into the JSON envelope the app reads.
 * addFields() splits a form body or query into pairs and decodes them into `fields`, which field()
 * then looks up. successAnswer() and failureAnswer() write the same four members in the same
 * order, so a reader finds `code`, `msg` and `data` present in both, null where unused.
 */
#include "service/Envelope.h"

namespace service {

std::string ServiceRequest::field(const std::string& name) const {
    auto found = fields.find(name);
    return found == fields.end() ? std::string() : found->second;
}

namespace {

// Gives -1 for a character that is no hex digit, which formDecoded() tests before it uses the
// value.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// A "%" that starts no escape stays as it is.
std::string formDecoded(const std::string& text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            decoded += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            // "%41" gives 4 * 16 + 1 = 65, the letter "A"; the two digits are then skipped.
            decoded += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

}  // namespace

void ServiceRequest::addFields(const std::string& text) {
    std::size_t start = 0;
    // The limit counts what `fields` already holds, so a query and a body added to one request
    // share it.
    while (start < text.size() && fields.size() < kMostFields) {
        std::size_t end = text.find('&', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string pair = text.substr(start, end - start);
        std::size_t equals = pair.find('=');
        // Without "=", `equals` is npos and substr() takes the whole pair: "a" becomes a field
        // with empty text.
        std::string name = formDecoded(pair.substr(0, equals));
        std::string value =
            equals == std::string::npos ? std::string() : formDecoded(pair.substr(equals + 1));
        if (!name.empty()) {
            fields.emplace(std::move(name), std::move(value));
        }
        start = end + 1;
    }
}

void writeText(JsonWriter& writer, const std::string& text) {
    // The explicit length keeps a zero byte, which "%00" can put into a field, from ending the
    // text early.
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
    // An empty function is allowed and leaves `data` null.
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
    // The HTTP status stays 200; a caller that wants another, such as 404, sets it afterwards.
    Answer answer;
    answer.body.assign(buffer.GetString(), buffer.GetSize());
    return answer;
}

}  // namespace service
