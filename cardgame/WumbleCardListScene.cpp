/*
 * Builds the screen of one card group from the top down: background colour, back button, group
 * icon, title, synopsis, and the cover grid in the space left below. createScene is the way in:
 * create() runs just the base init, and initWithGroupId then adds the content from a fixed table
 * of group looks and the batch record in the database. The title's height decides where the parts
 * under it go, so the order of the steps matters. The back button gets its handler last, because
 * that handler needs the finished grid.
 */
#include "cardgame/WumbleCardListScene.h"

#include <map>

#include "app/Helpers.h"
#include "app/TexturePacker.h"
#include "app/TouchAnswer.h"
#include "cardgame/WumbleCardListScrollView.h"
#include "cardgame/WumbleMainScene.h"
#include "engine/core/Director.h"
#include "engine/nodes/DrawNode.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/ui/Button.h"
#include "store/DataCardBatchInfo.h"
#include "store/DataTableCardBatch.h"

namespace {

// The frame names are references into TexturePacker::WumbleMain, not copies, so those strings must
// live as long as the table.
struct Group {
    const char* colour;
    const char* title;
    const std::string& cardArea;
    const std::string& icon;
};

// The result points into a static map that is not changed after its first use, so callers may keep
// the pointer. An unknown id gives null; the match is case-sensitive, so "abc" does not find
// "ABC".
const Group* groupOf(const std::string& groupId) {
    using TexturePacker::WumbleMain;
    static const std::map<std::string, Group> groups = {
        {"animal",
         {"9ed667", "动物百科", WumbleMain::guess_card_list_bg_animal,
          WumbleMain::guess_card_group_icon_animal}},
        {"ABC",
         {"74b4f4", "ABC", WumbleMain::guess_card_list_bg_ABC,
          WumbleMain::guess_card_group_icon_ABC}},
        {"astronomy",
         {"8789ed", "天文", WumbleMain::guess_card_list_bg_astronomy,
          WumbleMain::guess_card_group_icon_astronomy}},
        {"earth",
         {"75cff2", "地球", WumbleMain::guess_card_list_bg_earth,
          WumbleMain::guess_card_group_icon_earth}},
        {"historyChronology",
         {"f4ad79", "中国历史", WumbleMain::guess_card_list_bg_historyChronology,
          WumbleMain::guess_card_group_icon_historyChronology}},
        {"worldHistory",
         {"f5c570", "世界历史", WumbleMain::guess_card_list_bg_worldHistory,
          WumbleMain::guess_card_group_icon_worldHistory}},
    };
    const auto found = groups.find(groupId);
    return found != groups.end() ? &found->second : nullptr;
}

}  // namespace

WumbleCardListScene* WumbleCardListScene::createScene(const std::string& batchId) {
    WumbleCardListScene* scene = create();
    // The null test comes first, so initWithGroupId is not called on a scene whose base init
    // failed.
    if (scene == nullptr || !scene->initWithGroupId(batchId)) {
        return nullptr;  // create() gave it to the autorelease pool
    }
    return scene;
}

WumbleCardListScene* WumbleCardListScene::create() {
    auto* scene = new WumbleCardListScene();
    return engine::finishCreate(scene, scene->init());
}

bool WumbleCardListScene::init() {
    return BaseScene::init();
}

bool WumbleCardListScene::initWithGroupId(const std::string& groupId) {
    m_groupId = groupId;
    // only the six groups of the home reach here; any other id has no decorations to show
    const Group* group = groupOf(groupId);
    if (group == nullptr) {
        return false;
    }
    // The table above supplies the title; the record is read for its synopsis alone.
    const DataCardBatchInfo batch = DataTableCardBatch::instance()->find(groupId);

    auto* director = engine::Director::getInstance();
    const engine::Size visible = director->getVisibleSize();
    const engine::Vec2 origin = director->getVisibleOrigin();
    const float a = adaptation(engine::Vec2(1920, 1080));
    const float W = visible.width;
    const float H = visible.height;

    auto* background = engine::DrawNode::create();
    background->drawSolidRect(engine::Vec2(0, 0), engine::Vec2(W, H),
                              createColor4FWithStr(group->colour, 1));
    background->setPosition(origin);
    addChild(background);

    m_backButton = engine::Button::create(TexturePacker::WumbleMain::guess_card_list_back,
                                          TexturePacker::WumbleMain::guess_card_list_back, "",
                                          engine::TextureResType::PLIST);
    if (m_backButton != nullptr) {
        m_backButton->setScale(a);
        const engine::Size size = m_backButton->getContentSize();
        // The content size is unscaled, hence the factor a. With a width of 100 and a = 0.5 the
        // centre lies at 25 + 15 = 40, which leaves 15 free at the left edge.
        m_backButton->setPosition(origin.x + size.width * a / 2 + 15,
                                  origin.y + H - size.height * a / 2 - 15);
        addChild(m_backButton);
    }
    if (auto* icon =
            engine::Button::create(group->icon, group->icon, "", engine::TextureResType::PLIST)) {
        icon->setScale(a);
        const engine::Size size = icon->getContentSize();
        icon->setPosition(origin.x + W - size.width * a / 2 - 15,
                          origin.y + H - size.height * a / 2 - 15);
        // The icon is a button used as a plain picture; it must not take touches.
        icon->setTouchEnabled(false);
        addChild(icon);
    }

    // Stays 0 without a title label, so the layout below still has a valid height to work with.
    float titleHeight = 0;
    m_titleLabel = engine::Label::createWithSystemFont(group->title, "", 14);
    if (m_titleLabel != nullptr) {
        titleHeight = m_titleLabel->getContentSize().height;
        const float titleWidth = m_titleLabel->getContentSize().width;
        const float titleY = origin.y + H - titleHeight / 2 - 30;
        m_titleLabel->setPosition(origin.x + W / 2, titleY);
        addChild(m_titleLabel);

        auto* lines = engine::DrawNode::create();
        const engine::Color4F white = createColor4FWithStr("FFFFFF", 1);
        const float middle = origin.x + W / 2;
        // Two strokes of length 50 flank the title, half a title width away from its text. For a
        // title 60 wide around x = 480 (450 to 510) they run from 420 to 370 and from 590 to 540.
        lines->drawLine(engine::Vec2(middle - titleWidth, titleY),
                        engine::Vec2(middle - titleWidth - 50, titleY), white, 2);
        lines->drawLine(engine::Vec2(middle + titleWidth + 50, titleY),
                        engine::Vec2(middle + titleWidth, titleY), white, 2);
        addChild(lines);
    }

    m_synopsisLabel = engine::Label::createWithSystemFont(
        batch.synopsis, "", 10, engine::Size(0.8f * W, 25), engine::TextHAlignment::CENTER);
    if (m_synopsisLabel != nullptr) {
        m_synopsisLabel->setPosition(origin.x + W / 2, origin.y + H - titleHeight - 25 - 20);
        addChild(m_synopsisLabel);
    }

    // without its frame the cards still show, on the background
    engine::Node* cardArea = engine::Scale9Sprite::createWithSpriteFrameName(group->cardArea);
    if (cardArea == nullptr) {
        cardArea = engine::Node::create();
        cardArea->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    }
    // With H = 320 and a title 20 high the area is 220 high around y = 125, so it spans 15 to 235.
    // The synopsis box ends at 242.5, just above it.
    cardArea->setContentSize(engine::Size(0.9f * W, H - titleHeight - 80));
    cardArea->setPosition(origin.x + W / 2, origin.y + (H - titleHeight - 70) / 2 + 10);
    addChild(cardArea);

    const engine::Size area = cardArea->getContentSize();
    m_grid = WumbleCardListScrollView::createWithSize(
        engine::Size(area.width + 20, area.height - 6), groupId);
    if (m_grid == nullptr) {
        return false;
    }
    // Together with the size above, the grid reaches 10 beyond the area on the left and right and
    // stays 3 inside it at the top and bottom.
    m_grid->setPosition(-10, 3);
    cardArea->addChild(m_grid);

    if (m_backButton != nullptr) {
        // The grid sits in the same scene as the button, so the raw pointer holds while the button
        // can be tapped. Cancelling first keeps further covers from starting while the scenes
        // change.
        touchAnswer(
            m_backButton,
            [grid = m_grid](engine::Ref*) {
                grid->cancelDownloadImage();
                engine::Director::getInstance()->replaceScene(WumbleMainScene::create());
            },
            a * 1.2f, a);
    }
    return true;
}
