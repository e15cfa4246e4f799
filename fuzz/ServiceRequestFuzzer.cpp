// A request to the local service as its endpoints read it: the first line is the request
// target (path and query), the rest the form body. Every request carries the token of a
// signed-in sample user, so the signed-in endpoints read their fields too.
#include <filesystem>
#include <map>
#include <string>

#include "FuzzHarness.h"
#include "service/AccountAnswers.h"
#include "service/AccountStore.h"
#include "service/CatalogueAnswers.h"
#include "service/SampleData.h"

namespace {

using AccountEndpoint = service::Answer (*)(service::AccountStore&, const service::ServiceRequest&);
using CatalogueEndpoint = service::Answer (*)(const service::Catalogue&,
                                              const service::ServiceRequest&);

// Built on the first call and never deleted, so no destructor runs at exit, while the static
// pointer keeps the map reachable for a leak check. Keys are whole paths, matched exactly.
const std::map<std::string, AccountEndpoint>& accountEndpoints() {
    static const auto* endpoints = new std::map<std::string, AccountEndpoint>{
        {"/user/jwt/access.do", service::signInAnswer},
        {"/user/auth/register.do", service::registerAnswer},
        {"/game/user/updatePwd.do", service::updatePasswordAnswer},
        {"/user/auth/weixin/access.do", service::weixinSignInAnswer},
        {"/user/auth/weibo/access.do", service::weiboSignInAnswer},
        {"/user/update.do", service::updateProfileAnswer},
        {"/user/auth/logout.do", service::logoutAnswer},
    };
    return *endpoints;
}

const std::map<std::string, CatalogueEndpoint>& catalogueEndpoints() {
    static const auto* endpoints = new std::map<std::string, CatalogueEndpoint>{
        {"/api/card/app/list.do", service::groupCardListAnswer},
        {"/api/card/app/get.do", service::cardAudioAnswer},
        {"/api/card/res/get.do", service::resourceAudioAnswer},
    };
    return *endpoints;
}

// Shared by all inputs, as its endpoints take it as const. The lambda runs on the first call only,
// and the harness is set up first because the files' folder lies under its data directory.
const service::Catalogue& catalogue() {
    static const service::Catalogue* made = [] {
        FuzzHarness::setUp();
        const std::string files = FuzzHarness::dataDir() + "service-files/";
        std::filesystem::create_directories(files);
        return new service::Catalogue(service::sampleCatalogue(files));
    }();
    return *made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const service::Catalogue& cards = catalogue();
    const std::string input = FuzzHarness::text(data, size);
    const std::size_t lineEnd = input.find('\n');
    const std::string target = input.substr(0, lineEnd);
    // Without a newline the whole input is the target. The test is needed because npos + 1 wraps
    // to 0, and substr(0) would hand the target over a second time as the body.
    const std::string body =
        lineEnd == std::string::npos ? std::string() : input.substr(lineEnd + 1);

    // a store of its own per input: what one request registers or revokes is gone after
    service::AccountStore::Settings settings;
    settings.hashIterations = 1;
    service::AccountStore accounts(settings);
    const service::SampleAccount& sample = service::sampleAccounts().front();
    service::AccountStore::Profile profile;
    service::AccountStore::Profile created;
    // Fills in created, whose userId the session below is issued for.
    accounts.addPhoneAccount(sample.mobile, "sample-password", profile, &created);

    service::ServiceRequest request;
    const std::size_t query = target.find('?');
    request.path = target.substr(0, query);
    // For "/user/update.do?a=1" the path is "/user/update.do" and the fields begin with "a=1".
    // With no '?' the addition would wrap to 0 here too, and the path would be read as fields.
    if (query != std::string::npos) {
        request.addFields(target.substr(query + 1));
    }
    request.addFields(body);
    if (auto session = accounts.issueSession(created.userId)) {
        request.bearerToken = session->token;
    }

    // A path in neither table runs no endpoint. The answers are dropped unchecked: what counts is
    // how an endpoint behaves while it reads the request.
    if (auto account = accountEndpoints().find(request.path); account != accountEndpoints().end()) {
        account->second(accounts, request);
    } else if (auto lookup = catalogueEndpoints().find(request.path);
               lookup != catalogueEndpoints().end()) {
        lookup->second(cards, request);
    }
    return 0;
}
