// The catalogue update's answers: the card groups, the production batches, the first
// group's card list and every other group's, as the web service gives them to the update
// scene. The input holds the four answers in that order, each ending at a line "====";
// the scene runs through the test host until it has merged them and handed over or failed.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "FuzzHarness.h"
#include "assetgen/AssetPaths.h"
#include "cardgame/WumbleUpdateScene.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "host/NativeMethods.h"
#include "host/TestHost.h"
#include "store/DataBase.h"

namespace {

constexpr const char* kBase = FuzzHarness::kServiceBase;

void setUpOnce() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    FuzzHarness::setUpApp();
    auto* files = engine::FileUtils::getInstance();
    files->setSearchPaths({assetgen::kAppAssetsDir, files->getWritablePath()});
}

std::vector<std::string> answersOf(const std::string& input) {
    std::vector<std::string> answers;
    size_t from = 0;
    while (answers.size() < 3) {
        const size_t end = input.find("\n====\n", from);
        if (end == std::string::npos) {
            break;
        }
        answers.push_back(input.substr(from, end - from));
        from = end + 6;
    }
    answers.push_back(input.substr(std::min(from, input.size())));
    answers.resize(4);
    return answers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    setUpOnce();
    const DataBase* base = DataBase::instance();
    for (const char* table : {"table_card", "table_card_batch", "table_card_audio", "table_file",
                              "table_key_value", "table_web_service_data_cache"}) {
        base->exec(std::string("DELETE FROM ") + table);
    }
    WumbleUpdateScene::sm_cardBatchList.clear();
    WumbleUpdateScene::s_cardList.clear();
    WumbleUpdateScene::s_updateed = false;

    host::TestHost& testHost = FuzzHarness::beginInput();
    const std::vector<std::string> answers = answersOf(FuzzHarness::text(data, size));
    testHost.answerRequestsWith([answers](const host::TestHost::Request& request) {
        std::string path = request.url.substr(std::min(request.url.size(), std::strlen(kBase)));
        path = path.substr(0, path.find('?'));
        const std::string& body = path == WumbleUpdateScene::sm_cardTypeListApi ? answers[0]
                                  : path == WumbleUpdateScene::sm_batchListApi  ? answers[1]
                                  : path == WumbleUpdateScene::sm_cardListApi   ? answers[2]
                                                                                : answers[3];
        return std::optional<host::TestHost::HttpAnswer>(host::TestHost::HttpAnswer{true, body});
    });
    testHost.fireAndWait(host::natives::kNetStateChange, {1});

    auto* director = engine::Director::getInstance();
    WumbleUpdateScene* scene = WumbleUpdateScene::create();
    if (scene) {
        director->runWithScene(scene);
        // one step a frame: a settle per step, and the steps are the groups at most
        for (int i = 0; i < 16; ++i) {
            FuzzHarness::settle();
        }
    }
    director->end();
    director->runFrames(1);
    FuzzHarness::settle();
    return 0;
}
