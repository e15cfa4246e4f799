// Any thread.
#pragma once

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace service {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// One request as the endpoints see it: the form (or query) fields and the bearer token.
struct ServiceRequest {
    std::string path;
    std::map<std::string, std::string> fields;
    std::string bearerToken;

    // The field's text, or empty when it is absent.
    std::string field(const std::string& name) const;

    // Adds the fields of a form body or a query ("a=1&b=2"), decoded as
    // application/x-www-form-urlencoded: "+" is a space and "%XX" the byte it names. A value
    // runs from the first "=" to the next "&", so an unescaped one may still hold "=", spaces
    // and quotes as they are. The first of repeated fields counts; past kMostFields fields
    // the rest is not read (a whole body of tiny fields would take many times its size).
    void addFields(const std::string& text);
    static constexpr std::size_t kMostFields = 1000;
    bool has(const std::string& name) const { return fields.count(name) != 0; }
};

struct Answer {
    int status = 200;
    std::string body;
    std::string contentType = "application/json; charset=utf-8";
};

// {"success":true,"code":null,"msg":null,"data":...}; `writeData` writes the payload.
Answer successAnswer(const std::function<void(JsonWriter&)>& writeData);
// {"success":false,"code":code,"msg":message,"data":null}
Answer failureAnswer(const std::string& code, const std::string& message);

void writeText(JsonWriter& writer, const std::string& text);
void writeOptionalText(JsonWriter& writer, const std::optional<std::string>& text);

// Codes the app reads.
inline constexpr const char* kCodeWrongPassword = "USER_ERROR_PASSWORD";
inline constexpr const char* kCodeUserNotFound = "USER_NOT_FOUND";
inline constexpr const char* kCodeUserExists = "USER_ALREADY_EXIST";
inline constexpr const char* kCodeAuthorization = "JWT_ERROR_AUTHORIZATION";
// The service's own.
inline constexpr const char* kCodeBadParameter = "PARAM_ERROR";
inline constexpr const char* kCodeForbidden = "PERMISSION_DENIED";
inline constexpr const char* kCodeCardNotFound = "CARD_NOT_FOUND";
inline constexpr const char* kCodeNoSuchEndpoint = "NOT_FOUND";

}  // namespace service
