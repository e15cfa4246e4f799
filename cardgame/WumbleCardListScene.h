// Main thread only.
#pragma once

#include <string>

#include "app/BaseScene.h"

class WumbleCardListScrollView;

namespace engine {
class Button;
class Label;
}  // namespace engine

// The cards of one card group as a grid of covers, under the group's title and synopsis, on
// the group's colours. A card's web module returns here.
class WumbleCardListScene : public BaseScene {
public:
    // Null when the scene cannot be built.
    static WumbleCardListScene* createScene(const std::string& batchId);
    static WumbleCardListScene* create();

    bool init() override;
    virtual bool initWithGroupId(const std::string& groupId);

    const std::string& getGroupId() const { return m_groupId; }
    // What the scene shows; for tests and the desktop program.
    WumbleCardListScrollView* grid() const { return m_grid; }
    engine::Button* backButton() const { return m_backButton; }
    engine::Label* titleLabel() const { return m_titleLabel; }
    engine::Label* synopsisLabel() const { return m_synopsisLabel; }

protected:
    WumbleCardListScene() = default;

private:
    std::string m_groupId;
    WumbleCardListScrollView* m_grid = nullptr;
    engine::Button* m_backButton = nullptr;
    engine::Label* m_titleLabel = nullptr;
    engine::Label* m_synopsisLabel = nullptr;
};
