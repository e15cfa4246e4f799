// Main thread only.
#pragma once

#include <string>

#include "app/BaseScene.h"

// The cards of one card group; a card's web module returns here.
class WumbleCardListScene : public BaseScene {
public:
    // Null when the scene cannot be built.
    static WumbleCardListScene* createScene(const std::string& batchId);
    static WumbleCardListScene* create();

    bool init() override;
    virtual bool initWithGroupId(const std::string& groupId);

    const std::string& getGroupId() const { return m_groupId; }

protected:
    WumbleCardListScene() = default;

private:
    std::string m_groupId;
};
