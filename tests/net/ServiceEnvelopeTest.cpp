#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/JsonMembers.h"
#include "net/ServiceEnvelope.h"

namespace {

using net::ServiceEnvelope;

std::optional<rapidjson::Type> dataType(const ServiceEnvelope& envelope) {
    const rapidjson::Value* data = envelope.data();
    return data == nullptr ? std::nullopt : std::optional<rapidjson::Type>(data->GetType());
}

TEST(ServiceEnvelope, ShapesOfTheEnvelope) {
    using namespace std::string_literals;
    const std::string deep = R"({"data":)" + std::string(200, '[') + std::string(200, ']') + "}";
    struct Case {
        std::string body;
        bool json;
        bool object;
        bool hasSuccess;
        bool success;
        bool hasCode;
        std::string code;
        std::string msg;  // read with the fallback "-"
        std::optional<rapidjson::Type> data;
    } cases[] = {
        {R"({"success":true,"code":"","msg":"","data":{"a":1}})", true, true, true, true, true, "",
         "", rapidjson::kObjectType},
        {R"({"success":true,"data":[]})", true, true, true, true, false, "", "-",
         rapidjson::kArrayType},
        {R"({"success":true,"data":null})", true, true, true, true, false, "", "-",
         rapidjson::kNullType},
        {R"({"success":true})", true, true, true, true, false, "", "-", std::nullopt},
        {R"({"success":false,"code":"JWT_ERROR_AUTHORIZATION","msg":"请重新登录"})", true, true,
         true, false, true, "JWT_ERROR_AUTHORIZATION", "请重新登录", std::nullopt},
        // only the boolean true is a success
        {R"({"success":"true","data":1})", true, true, true, false, false, "", "-",
         rapidjson::kNumberType},
        {R"({"success":1})", true, true, true, false, false, "", "-", std::nullopt},
        {R"({"success":null})", true, true, true, false, false, "", "-", std::nullopt},
        // a code or a message that is no text is there but reads empty
        {R"({"success":false,"code":0,"msg":7})", true, true, true, false, true, "", "-",
         std::nullopt},
        {R"({"code":{"c":"X"},"msg":null})", true, true, false, false, true, "", "-", std::nullopt},
        // texts are read whole
        {"{\"success\":false,\"code\":\"A\\u0000B\",\"msg\":\"m\\u0000n\"}", true, true, true,
         false, true, "A\0B"s, "m\0n"s, std::nullopt},
        // the first of two equal members counts
        {R"({"success":false,"success":true})", true, true, true, false, false, "", "-",
         std::nullopt},
        // JSON that is no object has no members
        {R"([{"success":true,"code":"X"}])", true, false, false, false, false, "", "-",
         std::nullopt},
        {R"("success")", true, false, false, false, false, "", "-", std::nullopt},
        // not JSON at all
        {"<html>", false, false, false, false, false, "", "-", std::nullopt},
        {R"({"success":true)", false, false, false, false, false, "", "-", std::nullopt},
        {"", false, false, false, false, false, "", "-", std::nullopt},
        {"{\"success\":true}\0"s, false, false, false, false, false, "", "-", std::nullopt},
        {deep, false, false, false, false, false, "", "-", std::nullopt},
    };
    for (const auto& c : cases) {
        const ServiceEnvelope envelope(c.body);
        SCOPED_TRACE(c.body);
        EXPECT_EQ(c.json, envelope.json());
        EXPECT_EQ(c.object, envelope.object());
        EXPECT_EQ(c.hasSuccess, envelope.hasSuccess());
        EXPECT_EQ(c.success, envelope.success());
        EXPECT_EQ(c.hasCode, envelope.hasCode());
        EXPECT_EQ(c.code, envelope.code());
        EXPECT_EQ(c.msg, envelope.msg("-"));
        EXPECT_EQ(c.data, dataType(envelope));
    }
}

TEST(ServiceEnvelope, TheParserErrorSaysWhyTextIsNoJson) {
    using namespace std::string_literals;
    struct {
        std::string body;
        rapidjson::ParseErrorCode error;
    } cases[] = {
        {R"({"success":true})", rapidjson::kParseErrorNone},
        {"[1]", rapidjson::kParseErrorNone},
        {"", rapidjson::kParseErrorDocumentEmpty},
        {"<html>", rapidjson::kParseErrorValueInvalid},
        {R"({"success":true)", rapidjson::kParseErrorObjectMissCommaOrCurlyBracket},
        {R"({"success":true} x)", rapidjson::kParseErrorDocumentRootNotSingular},
        // refused before the parser saw it
        {"{\"a\":\"\0\"}"s, rapidjson::kParseErrorNone},
        {std::string(129, '['), rapidjson::kParseErrorNone},
    };
    for (const auto& c : cases) {
        const ServiceEnvelope envelope(c.body);
        EXPECT_EQ(c.error, envelope.parseError()) << c.body;
    }
    EXPECT_FALSE(ServiceEnvelope(std::string(129, '[')).json());
    EXPECT_TRUE(ServiceEnvelope(std::string(128, '[') + std::string(128, ']')).json());
}

TEST(ServiceEnvelope, MembersBesideTheEnvelopeAreReadFromTheRoot) {
    const ServiceEnvelope envelope(R"({"success":true,"data":{"id":"c"},"total":3})");
    EXPECT_EQ(3, base::intMember(envelope.root(), "total"));
    ASSERT_NE(nullptr, envelope.data());
    EXPECT_EQ("c", base::textMember(*envelope.data(), "id"));
}

TEST(JsonMembers, EachReaderTakesItsTypeAndElseTheFallback) {
    rapidjson::Document document;
    document.Parse(R"({"t":"x","e":"","n":-5,"big":5000000000,"f":1.5,"b":false,
                      "a":[1],"o":{"k":1},"z":null})");
    ASSERT_TRUE(document.IsObject());
    const rapidjson::Value& object = document;
    struct {
        const char* name;
        std::string text;
        int number;
        bool flag;
        bool array;
        bool subObject;
    } cases[] = {
        {"t", "x", 7, true, false, false},  {"e", "", 7, true, false, false},
        {"n", "?", -5, true, false, false}, {"big", "?", 7, true, false, false},
        {"f", "?", 7, true, false, false},  {"b", "?", 7, false, false, false},
        {"a", "?", 7, true, true, false},   {"o", "?", 7, true, false, true},
        {"z", "?", 7, true, false, false},  {"missing", "?", 7, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::string(c.name) != "missing", base::member(object, c.name) != nullptr);
        EXPECT_EQ(c.text, base::textMember(object, c.name, "?"));
        EXPECT_EQ(c.number, base::intMember(object, c.name, 7));
        EXPECT_EQ(c.flag, base::boolMember(object, c.name, true));
        EXPECT_EQ(c.array, base::arrayMember(object, c.name) != nullptr);
        EXPECT_EQ(c.subObject, base::objectMember(object, c.name) != nullptr);
    }
    // the defaults without a fallback named
    EXPECT_EQ("", base::textMember(object, "n"));
    EXPECT_EQ(0, base::intMember(object, "t"));
    EXPECT_FALSE(base::boolMember(object, "t"));
}

TEST(JsonMembers, AValueThatIsNoObjectHasNoMembers) {
    rapidjson::Document document;
    document.Parse(R"([{"t":"x"},"t",1,null])");
    ASSERT_TRUE(document.IsArray());
    const rapidjson::Value& list = document;
    for (const rapidjson::Value* value : {&list, &list[1], &list[2], &list[3]}) {
        EXPECT_EQ(nullptr, base::member(*value, "t"));
        EXPECT_EQ("-", base::textMember(*value, "t", "-"));
        EXPECT_EQ(3, base::intMember(*value, "t", 3));
        EXPECT_TRUE(base::boolMember(*value, "t", true));
        EXPECT_EQ(nullptr, base::arrayMember(*value, "t"));
        EXPECT_EQ(nullptr, base::objectMember(*value, "t"));
    }
    EXPECT_EQ("x", base::textMember(list[0], "t"));
}

}  // namespace
