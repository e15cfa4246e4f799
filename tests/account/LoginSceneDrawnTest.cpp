#include <cstdint>
#include <vector>

#include "AccountFixture.h"
#include "account/LoginScene.h"
#include "app/TexturePackerLogin.h"
#include "engine/core/GLView.h"
#include "engine/nodes/Scene.h"
#include "engine/render/CairoRenderer.h"
#include "engine/textures/SpriteFrameCache.h"
#include "engine/ui/Button.h"
#include "support/FakeAppRoutes.h"
#include "support/PixelsUnder.h"

namespace {

using accounttest::AccountTest;
using accounttest::url;
using testsupport::pixelsUnder;

// Each of the scene's entry buttons against the same frame drawn without it: how many of the
// samples under it it changes.
std::vector<size_t> changedUnderEntryButtons(LoginScene& scene) {
    engine::CairoRenderer renderer;
    engine::GLView& view = *engine::Director::getInstance()->getOpenGLView();
    std::vector<std::vector<uint32_t>> without;
    for (int i = 0; i < 3; ++i) {
        scene.entryButton(i)->setVisible(false);
        renderer.drawFrame(scene, view);
        without.push_back(pixelsUnder(renderer, scene.entryButton(i)));
        scene.entryButton(i)->setVisible(true);
    }
    renderer.drawFrame(scene, view);
    std::vector<size_t> changed;
    for (int i = 0; i < 3; ++i) {
        const std::vector<uint32_t> shown = pixelsUnder(renderer, scene.entryButton(i));
        size_t count = 0;
        for (size_t p = 0; p < shown.size(); ++p) {
            count += shown[p] != without[i][p] ? 1 : 0;
        }
        changed.push_back(count);
    }
    return changed;
}

class LoginSceneDrawnTest : public AccountTest {
protected:
    testsupport::FakeAppRoutes m_routes;
};

// A rejected token while the login scene shows puts a new login scene in its place, whose
// buttons come from the sheet the old one leaves.
TEST_F(LoginSceneDrawnTest, ALoginSceneThatReplacesALoginSceneDrawsItsButtons) {
    m_routes.loginScene = []() -> engine::Scene* { return LoginScene::create(); };
    LoginScene* first = LoginScene::create();
    ASSERT_NE(nullptr, first);
    m_director->runWithScene(first);
    m_director->runFrames(1);
    for (size_t changed : changedUnderEntryButtons(*first)) {
        EXPECT_GT(changed, 81u / 2);
    }

    const std::string list = url("/api/card/app/list.do");
    m_host->answerRequest(list, {true, R"({"success":false,"code":"JWT_ERROR_AUTHORIZATION"})"});
    const Http::Parameters form{{"cardType", "ABC"}};
    Http::Post(list, &form, nullptr, nullptr, true);
    settle();
    m_director->runFrames(2);

    auto* second = dynamic_cast<LoginScene*>(m_director->getRunningScene());
    ASSERT_NE(nullptr, second);
    ASSERT_NE(first, second);
    EXPECT_TRUE(engine::SpriteFrameCache::getInstance()->isSpriteFramesWithFileLoaded(
        TexturePacker::Login::sheetFile));
    const std::vector<size_t> changed = changedUnderEntryButtons(*second);
    engine::CairoRenderer renderer;
    renderer.drawFrame(*second, *m_director->getOpenGLView());
    renderer.writeFramePng(testing::TempDir() + "LoginScene-after-sign-out.png");
    for (size_t i = 0; i < changed.size(); ++i) {
        EXPECT_GT(changed[i], 81u / 2) << "entry button " << i << " is not drawn";
    }

    // the last login scene to go takes the sheet with it
    m_director->replaceScene(engine::Scene::create());
    m_director->runFrames(1);
    EXPECT_FALSE(engine::SpriteFrameCache::getInstance()->isSpriteFramesWithFileLoaded(
        TexturePacker::Login::sheetFile));
}

}  // namespace
