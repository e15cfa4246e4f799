// Any thread (a value; its data stays valid while the envelope lives).
#pragma once

#include <rapidjson/document.h>

#include <string>
#include <string_view>

namespace net {

// The web service's envelope around every answer: "success", "code", "msg" and "data",
// read from the answer text with the bounded parser. Each caller decides what a shape
// means to it; this only says what the answer holds.
class ServiceEnvelope {
public:
    explicit ServiceEnvelope(std::string_view body);
    ServiceEnvelope(const ServiceEnvelope&) = delete;
    ServiceEnvelope& operator=(const ServiceEnvelope&) = delete;

    // the text is JSON; the parser's error when it is not (none when the text was refused
    // before parsing: too deep, or holding a raw NUL)
    bool json() const { return m_json; }
    rapidjson::ParseErrorCode parseError() const { return m_parseError; }
    // the text is a JSON object: only then are there members to read
    bool object() const { return m_document.IsObject(); }

    // "success" is there, of any type; it is true only as the boolean true
    bool hasSuccess() const;
    bool success() const;
    // "code" is there, of any type; its text, empty when it is not a text (a number code
    // counts as any other code)
    bool hasCode() const;
    std::string code() const;
    // "msg" when it is a text, else the fallback
    std::string msg(std::string_view fallback = {}) const;
    // "data" of any type, null when there is none
    const rapidjson::Value* data() const;

    // the whole answer, for members beside the envelope's
    const rapidjson::Value& root() const { return m_document; }

private:
    rapidjson::Document m_document;
    bool m_json = false;
    rapidjson::ParseErrorCode m_parseError = rapidjson::kParseErrorNone;
};

}  // namespace net
