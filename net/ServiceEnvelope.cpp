/*
 * Parses the answer once, in the constructor, and lets every accessor read from that one document
 * through the base member readers.
 */
#include "net/ServiceEnvelope.h"

#include "base/BoundedJson.h"
#include "base/JsonMembers.h"

namespace net {

ServiceEnvelope::ServiceEnvelope(std::string_view body) {
    m_json = base::parseBoundedJson(m_document, body);
    if (!m_json) {
        m_parseError =
            m_document.HasParseError() ? m_document.GetParseError() : rapidjson::kParseErrorNone;
        // With a null root each member lookup gives null, so the accessors work after a failed
        // parse too.
        m_document.SetNull();
    }
}

bool ServiceEnvelope::hasSuccess() const {
    return base::member(m_document, "success") != nullptr;
}

bool ServiceEnvelope::success() const {
    return base::boolMember(m_document, "success");
}

bool ServiceEnvelope::hasCode() const {
    return base::member(m_document, "code") != nullptr;
}

std::string ServiceEnvelope::code() const {
    return base::textMember(m_document, "code");
}

std::string ServiceEnvelope::msg(std::string_view fallback) const {
    return base::textMember(m_document, "msg", fallback);
}

const rapidjson::Value* ServiceEnvelope::data() const {
    // A "data" holding JSON null gives a pointer to a null value, not a null pointer.
    return base::member(m_document, "data");
}

}  // namespace net
