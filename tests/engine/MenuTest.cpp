/*
 * Covers what a screen needs for input and feedback: menu items that react to taps, the order in
 * which touch listeners are asked, straight-line movement and message boxes. Touches are fed into
 * the director's dispatcher, and the callbacks append names to a local list, so a single
 * comparison checks both who was called and in what order. A listener that returns true from
 * onTouchBegan claims the touch, and those after it do not see it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/actions/MoveTo.h"
#include "engine/nodes/Label.h"
#include "engine/touch/TouchDispatcher.h"
#include "engine/touch/TouchListener.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItemFont.h"
#include "engine/ui/MenuItemLabel.h"
#include "engine/ui/MessageBox.h"

namespace {

class Menus : public enginetest::EngineTest {};

TEST_F(Menus, ATapOnAnEnabledItemActivatesItAndTheMenuSwallowsIt) {
    engine::Scene* scene = runNewScene();
    std::vector<std::string> taps;
    engine::MenuItemFont* send =
        engine::MenuItemFont::create("发送验证码", [&](engine::Ref*) { taps.push_back("send"); });
    ASSERT_NE(nullptr, send);
    send->setFontSizeObj(8);
    const engine::Size small = send->getContentSize();
    send->setFontSizeObj(16);
    // Twice the font size gives twice the width, so the item measures its text anew when the size
    // changes.
    EXPECT_NEAR(2 * small.width, send->getContentSize().width, 1.0f);
    send->setPosition(100, 100);

    engine::MenuItemLabel* link =
        engine::MenuItemLabel::create(engine::Label::createWithSystemFont("忘记密码", "", 10),
                                      [&](engine::Ref*) { taps.push_back("link"); });
    link->setPosition(300, 100);
    engine::Menu* menu = engine::Menu::create(send, link);
    // With the menu at the origin, item positions are also scene positions, which the raw touch at
    // (100, 100) below relies on.
    EXPECT_EQ(engine::Vec2(0, 0), menu->getPosition());

    // Sits on the scene, the menu's parent, and claims whatever reaches it, so "behind" appears in
    // the list just for touches the menu let through.
    auto* behind = engine::TouchListener::create();
    behind->onTouchBegan = [&](const engine::Touch&) {
        taps.push_back("behind");
        return true;
    };
    scene->addTouchListener(behind);
    scene->addChild(menu);

    auto* touches = m_director->getTouchDispatcher();
    touches->tapNode(send);
    touches->tapNode(link);
    // lifted off the item: nothing
    touches->touchBegan(0, {100, 100});
    // The touch began on the first item, so the menu has claimed it. Leaving the item before
    // lifting cancels the activation, yet the listener behind still hears nothing.
    touches->touchMoved(0, {200, 200});
    touches->touchEnded(0, {200, 200});
    // A disabled item does not claim the tap, so it falls through to the scene's listener, the
    // single "behind" in the result.
    link->setEnabled(false);
    touches->tapNode(link);
    EXPECT_EQ((std::vector<std::string>{"send", "link", "behind"}), taps);
}

TEST_F(Menus, MoveToGoesInAStraightLineOverItsDuration) {
    engine::Node* node = engine::Node::create();
    node->setPosition(10, 20);
    runNewScene()->addChild(node);
    node->runAction(engine::MoveTo::create(1.0f, {110, 220}));
    m_director->advance(0.5);
    // Halfway, x is 10 + 100 * 0.5 = 60 and y is 20 + 200 * 0.5 = 120. Y covers twice the distance
    // and so gets twice the tolerance.
    EXPECT_NEAR(60, node->getPositionX(), 2);
    EXPECT_NEAR(120, node->getPositionY(), 4);
    m_director->advance(0.6);
    // 1.1 s have passed for a move of 1 s: the node stops exactly on the target and does not
    // overshoot.
    EXPECT_EQ(engine::Vec2(110, 220), node->getPosition());
}

TEST_F(Menus, AMessageBoxIsRecordedAndHandedToThePresenter) {
    // The record of shown boxes is static, so it is emptied first and again at the end.
    engine::MessageBox::clearShown();
    std::vector<std::string> presented;
    engine::MessageBox::setPresenter(
        [&](const std::string& message, const std::string&) { presented.push_back(message); });
    engine::MessageBox::show("网络异常", "");
    // Takes away the callback that refers to the local list. The second box is then recorded but
    // not presented, which the checks below tell apart.
    engine::MessageBox::setPresenter(nullptr);
    engine::MessageBox::show("账号或密码错误", "登录");
    const auto shown = engine::MessageBox::getShown();
    ASSERT_EQ(2u, shown.size());
    EXPECT_EQ("网络异常", shown[0].message);
    EXPECT_EQ("登录", shown[1].title);
    EXPECT_EQ(std::vector<std::string>{"网络异常"}, presented);
    engine::MessageBox::clearShown();
}

TEST_F(Menus, AChildsListenerComesBeforeItsParentsAndSwallows) {
    engine::Scene* scene = runNewScene();
    engine::Node* parent = engine::Node::create();
    engine::Node* child = engine::Node::create();
    parent->addChild(child);
    scene->addChild(parent);
    std::vector<std::string> order;
    auto listen = [&](engine::Node* node, const std::string& name) {
        auto* listener = engine::TouchListener::create();
        // The name is captured by value because the parameter is gone once listen returns; order
        // lives as long as the test.
        listener->onTouchBegan = [&order, name](const engine::Touch&) {
            order.push_back(name);
            return true;
        };
        node->addTouchListener(listener);
    };
    listen(parent, "parent");
    listen(child, "child");
    // The parent's listener was added first, so the child's precedence comes from the node tree
    // and not from the order of registration.
    m_director->getTouchDispatcher()->tap({1, 1});
    EXPECT_EQ(std::vector<std::string>{"child"}, order);
}

}  // namespace
