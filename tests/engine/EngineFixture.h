// Main thread only.
#pragma once

#include <gtest/gtest.h>

#include "engine/core/Director.h"
#include "engine/core/GLView.h"
#include "engine/nodes/Scene.h"

namespace enginetest {

// A 960 x 640 view at a 480 x 320 design resolution; everything goes at the end.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_director->setOpenGLView(engine::GLView::createWithFrameSize("test", {960, 640}));
        // 960 / 480 and 640 / 320 are both 2, so the design fills the frame exactly and NoBorder
        // cuts nothing off.
        m_director->getOpenGLView()->setDesignResolutionSize(480, 320,
                                                             engine::ResolutionPolicy::NoBorder);
    }

    void TearDown() override {
        // The next test gets this same director, so after end() it is started again and its
        // interval returns to 1/60 s, whatever the test had set.
        m_director->end();
        m_director->startAnimation();
        m_director->setAnimationInterval(1.0 / 60.0);
    }

    engine::Scene* runNewScene() {
        engine::Scene* scene = engine::Scene::create();
        m_director->runWithScene(scene);
        return scene;
    }

    engine::Director* m_director = engine::Director::getInstance();
};

}  // namespace enginetest
