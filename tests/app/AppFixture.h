// Main thread only.
#pragma once

#include <gtest/gtest.h>

#include "engine/core/Director.h"
#include "engine/core/GLView.h"
#include "engine/nodes/Scene.h"

namespace apptest {

// A 960 x 640 view at the app's 480 x 320 design resolution, with a running scene;
// everything goes at the end.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_director->setOpenGLView(engine::GLView::createWithFrameSize("test", {960, 640}));
        m_director->getOpenGLView()->setDesignResolutionSize(480, 320,
                                                             engine::ResolutionPolicy::NoBorder);
        m_scene = engine::Scene::create();
        m_director->runWithScene(m_scene);
    }

    void TearDown() override {
        m_director->end();
        m_director->startAnimation();
        m_director->setAnimationInterval(1.0 / 60.0);
    }

    engine::Director* m_director = engine::Director::getInstance();
    engine::Scene* m_scene = nullptr;
};

}  // namespace apptest
