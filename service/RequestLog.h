// Any thread.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "base/Guarded.h"

namespace service {

// One request as the service saw it, in a bounded size whatever came: the fields' names
// and sizes, their values with every password and token masked and the rest cut short.
// The bearer token is not kept, only whether one came.
struct RequestRecord {
    std::string method;
    std::string path;
    // name → the value as kept
    std::map<std::string, std::string> fields;
    // name → the size of the whole value, in bytes
    std::map<std::string, std::size_t> fieldSizes;
    // every field the request had, those not kept included
    std::size_t fieldCount = 0;
    bool bearerSent = false;
    int status = 0;
};

// The last requests, oldest first, and the one line the service logs for each.
class RequestLog {
public:
    static constexpr std::size_t kKeptRequests = 2000;
    static constexpr std::size_t kKeptFields = 16;
    static constexpr std::size_t kKeptNameBytes = 64;
    static constexpr std::size_t kKeptValueBytes = 256;
    static constexpr std::size_t kKeptPathBytes = 256;
    static constexpr const char* kMask = "***";

    static RequestRecord describe(const std::string& method, const std::string& path,
                                  const std::map<std::string, std::string>& fields, bool bearerSent,
                                  int status);
    // "POST /user/jwt/access.do 200": no field and no header, nothing that can break the line.
    static std::string logLine(const RequestRecord& record);

    // A name that says its value is a password, a token or another secret.
    static bool isSecretName(const std::string& name);
    // The value as a record keeps it: masked for a secret name; a JSON object with its secret
    // members masked; cut at kKeptValueBytes.
    static std::string keptValue(const std::string& name, const std::string& value);

    void add(RequestRecord record);
    std::vector<RequestRecord> all() const;
    std::size_t count(const std::string& path) const;
    void clear();

private:
    base::Guarded<std::deque<RequestRecord>> m_records;
};

}  // namespace service
