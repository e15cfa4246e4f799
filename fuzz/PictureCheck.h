// Main thread only.
#pragma once

#include <cstdlib>

#include "engine/core/Director.h"
#include "engine/core/GLView.h"
#include "engine/nodes/DrawNode.h"
#include "engine/nodes/Scene.h"
#include "engine/render/CairoRenderer.h"

// Draws what a fuzz target made from its input, then a square of its own after it, for two
// frames, and aborts (a finding) when the square does not show: whatever an input holds, it
// must not spoil what is drawn after it.
class PictureCheck {
public:
    PictureCheck() {
        engine::Director* director = engine::Director::getInstance();
        if (director->getOpenGLView() == nullptr) {
            director->setOpenGLView(engine::GLView::createWithFrameSize("fuzz", {480, 320}));
            director->getOpenGLView()->setDesignResolutionSize(480, 320,
                                                               engine::ResolutionPolicy::NoBorder);
        }
        m_scene = engine::Scene::create();
        m_scene->retain();
    }
    ~PictureCheck() { m_scene->release(); }
    PictureCheck(const PictureCheck&) = delete;
    PictureCheck& operator=(const PictureCheck&) = delete;

    engine::Scene& scene() { return *m_scene; }

    void drawAndCheck() {
        engine::DrawNode* square = engine::DrawNode::create();
        square->drawSolidRect({440, 10}, {470, 40}, {1, 0, 1, 1});
        m_scene->addChild(square, 1000);
        engine::CairoRenderer renderer;
        const engine::GLView& view = *engine::Director::getInstance()->getOpenGLView();
        for (int frame = 0; frame < 2; ++frame) {
            renderer.drawFrame(*m_scene, view);
            const engine::Vec2 centre = renderer.designToFrame({455, 25});
            if (renderer.pixelAt(static_cast<int>(centre.x), static_cast<int>(centre.y)) !=
                0xFF00FFFFu) {
                std::abort();
            }
        }
    }

private:
    engine::Scene* m_scene = nullptr;
};
