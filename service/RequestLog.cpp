/*
 * Turns each request into a record of bounded size with its secrets masked, and keeps the newest
 * records in a deque. describe() builds the record from the raw fields, passing each value through
 * keptValue(), which masks before it cuts. add() stores the result and drops the oldest when the
 * log is full, while all() and count() read the same guarded deque. logLine() works from the
 * finished record, so it sees the shortened path and no field values.
 */
#include "service/RequestLog.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cctype>

#include "base/BoundedJson.h"

namespace service {

namespace {

std::string lowerCase(const std::string& text) {
    std::string lower = text;
    for (char& c : lower) {
        // tolower() is undefined for negative values, which bytes above 0x7f become where char is
        // signed, hence the cast.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

// Counts bytes, not characters, as the kKept limits do.
std::string cut(const std::string& text, std::size_t size) {
    return text.size() <= size ? text : text.substr(0, size);
}

// The JSON object with its secret members masked, or the text as it came when it is none or
// holds no secret.
std::string maskedJson(const std::string& value) {
    if (value.empty() || value.front() != '{') {
        return value;
    }
    rapidjson::Document document;
    if (!base::parseBoundedJson(document, value) || !document.IsObject()) {
        return value;
    }
    bool masked = false;
    // by index: comparing RapidJSON's member iterators is ambiguous to C++20 compilers
    for (rapidjson::SizeType index = 0; index < document.MemberCount(); ++index) {
        auto& member = *(document.MemberBegin() + index);
        const std::string name(member.name.GetString(), member.name.GetStringLength());
        if (RequestLog::isSecretName(name)) {
            // StringRef stores the pointer without copying. That works because kMask is a constant
            // that outlives the document.
            member.value.SetString(rapidjson::StringRef(RequestLog::kMask));
            masked = true;
        }
    }
    // With nothing to mask, the text goes back untouched, keeping its own spacing instead of the
    // writer's.
    if (!masked) {
        return value;
    }
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace

// Matches anywhere in the name and in any case: "newPassword" hits "pass", and so does "compass".
// New words must be added in lower case.
bool RequestLog::isSecretName(const std::string& name) {
    static const char* const kSecretWords[] = {"pwd", "pass", "token", "secret", "credential"};
    const std::string lower = lowerCase(name);
    return std::any_of(std::begin(kSecretWords), std::end(kSecretWords),
                       [&](const char* word) { return lower.find(word) != std::string::npos; });
}

std::string RequestLog::keptValue(const std::string& name, const std::string& value) {
    if (isSecretName(name)) {
        return kMask;
    }
    // The mask must come before the cut: a JSON text cut at 256 bytes would no longer parse, and
    // maskedJson() would return it unmasked.
    return cut(maskedJson(value), kKeptValueBytes);
}

RequestRecord RequestLog::describe(const std::string& method, const std::string& path,
                                   const std::map<std::string, std::string>& fields,
                                   bool bearerSent, int status) {
    RequestRecord record;
    record.method = cut(method, kKeptNameBytes);
    record.path = cut(path, kKeptPathBytes);
    record.bearerSent = bearerSent;
    record.status = status;
    // Taken before the loop's limit applies: 20 fields give a fieldCount of 20 with at most 16
    // kept, the first ones in the map's name order.
    record.fieldCount = fields.size();
    for (const auto& [name, value] : fields) {
        if (record.fields.size() == kKeptFields) {
            break;
        }
        // judged by the whole name: a secret's name may be longer than the part kept
        const std::string keptName = cut(name, kKeptNameBytes);
        record.fields[keptName] = keptValue(name, value);
        record.fieldSizes[keptName] = value.size();
    }
    return record;
}

std::string RequestLog::logLine(const RequestRecord& record) {
    std::string line = record.method + " " + record.path + " " + std::to_string(record.status);
    // a decoded path may hold line breaks and other controls
    for (char& c : line) {
        // Without the cast, UTF-8 bytes from 0x80 up could be negative and fall under the 0x20
        // test, turning readable text into "?".
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            c = '?';
        }
    }
    return line;
}

void RequestLog::add(RequestRecord record) {
    m_records.with([&](std::deque<RequestRecord>& kept) {
        kept.push_back(std::move(record));
        // The front is the oldest record, so the 2001st request pushes out the first.
        while (kept.size() > kKeptRequests) {
            kept.pop_front();
        }
    });
}

std::vector<RequestRecord> RequestLog::all() const {
    return m_records.with([](const std::deque<RequestRecord>& kept) {
        return std::vector<RequestRecord>(kept.begin(), kept.end());
    });
}

std::size_t RequestLog::count(const std::string& path) const {
    // Stored paths were cut in describe(), so a longer path must be cut alike to match. Paths that
    // share their first 256 bytes are counted together.
    const std::string kept = cut(path, kKeptPathBytes);
    return m_records.with([&](const std::deque<RequestRecord>& records) {
        return static_cast<std::size_t>(
            std::count_if(records.begin(), records.end(),
                          [&](const RequestRecord& record) { return record.path == kept; }));
    });
}

void RequestLog::clear() {
    m_records.with([](std::deque<RequestRecord>& kept) { kept.clear(); });
}

}  // namespace service
