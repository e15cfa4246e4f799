/*
 * Exercises the node tree: ownership, child order, running state, cleanup and coordinate
 * conversion. A created node first belongs to a release pool that is emptied when a frame ends, so
 * many tests add a node to a parent or retain it, run one frame, and then know exactly who still
 * holds it. Weak pointers observe the moment of destruction without taking part in ownership.
 * Tests that look at a node after its removal must retain it first and release it at the end.
 */
#include <gtest/gtest.h>

#include <vector>

#include "EngineFixture.h"
#include "engine/actions/ScaleTo.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Node.h"

namespace {

using engine::Node;
using engine::Vec2;
using engine::WeakPtr;

// A node whose init can be told to fail and whose destructor counts, so that a test can see an
// object being freed even when create returned no pointer to it.
class CountedNode : public Node {
public:
    static inline int s_destroyed = 0;

    static CountedNode* create(bool initSucceeds = true) {
        auto* node = new CountedNode(initSucceeds);
        // The pointer and the result of init go in together; on false the object is destroyed and
        // null comes back.
        return engine::finishCreate(node, node->init());
    }
    ~CountedNode() override { ++s_destroyed; }
    bool init() override { return Node::init() && m_initSucceeds; }

private:
    explicit CountedNode(bool initSucceeds) : m_initSucceeds(initSucceeds) {}
    bool m_initSucceeds;
};

using NodeTree = enginetest::EngineTest;

TEST_F(NodeTree, CreateAnswersNullWhenInitFailsAndFreesTheObject) {
    // The counter is static and would otherwise carry over from earlier use in the same process.
    CountedNode::s_destroyed = 0;
    EXPECT_EQ(nullptr, CountedNode::create(false));
    // The failed node is freed at once, without waiting for a frame to end.
    EXPECT_EQ(1, CountedNode::s_destroyed);
    // a created node belongs to the pool until the frame ends
    WeakPtr<CountedNode> created(CountedNode::create());
    ASSERT_NE(nullptr, created.get());
    m_director->runFrames(1);
    EXPECT_TRUE(created.expired());
    // One for the failed node and one for the node the pool has just let go.
    EXPECT_EQ(2, CountedNode::s_destroyed);
}

// Its init starts an action on itself, then fails.
class FailingAfterAnAction : public Node {
public:
    // Weak on purpose: an owning pointer here would keep the node alive and defeat the test.
    static inline WeakPtr<Node> s_last;

    static FailingAfterAnAction* create() {
        auto* node = new FailingAfterAnAction();
        return engine::finishCreate(node, node->init());
    }
    bool init() override {
        // Noted before init fails, since create returns null and leaves the test no other way to
        // reach the node.
        s_last = WeakPtr<Node>(this);
        // An action started during init registers the node with the action manager before creation
        // has succeeded.
        runAction(engine::ScaleTo::create(0.5f, 2));
        return false;
    }
};

TEST_F(NodeTree, ANodeWhoseInitFailsTakesTheActionsItStartedWithIt) {
    EXPECT_EQ(nullptr, FailingAfterAnAction::create());
    EXPECT_EQ(0u, m_director->getActionManager()->getNumberOfRunningActionsInTarget(
                      FailingAfterAnAction::s_last.get()));
    // After one frame nothing may hold the node any more. A reference left with its action would
    // keep the weak pointer from expiring.
    m_director->runFrames(1);
    EXPECT_TRUE(FailingAfterAnAction::s_last.expired());
    // the action manager must hold nothing of the node it let go
    m_director->end();
}

TEST_F(NodeTree, AParentOwnsItsChildren) {
    Node* parent = Node::create();
    // Nobody owns the parent yet, so this reference is what carries it, and with it the children,
    // past the end of the frame.
    parent->retain();
    WeakPtr<Node> child(Node::create());
    WeakPtr<Node> grandchild(Node::create());
    parent->addChild(child.get());
    child.get()->addChild(grandchild.get());
    m_director->runFrames(1);
    ASSERT_NE(nullptr, child.get());
    EXPECT_EQ(parent, child.get()->getParent());
    // The creation's reference went with the frame, so the one left is the parent's.
    EXPECT_EQ(1u, child.get()->getReferenceCount());

    // The last reference to the parent: its destruction releases the child, which in turn releases
    // the grandchild.
    parent->release();
    EXPECT_TRUE(child.expired());
    EXPECT_TRUE(grandchild.expired());
}

TEST_F(NodeTree, RemovingAChildReleasesIt) {
    Node* parent = runNewScene();
    WeakPtr<Node> child(Node::create());
    parent->addChild(child.get(), 0, "child");
    m_director->runFrames(1);
    EXPECT_EQ(child.get(), parent->getChildByName("child"));
    // The parent holds the sole reference by now, so the child is destroyed by this call and must
    // not be touched after it.
    child.get()->removeFromParent();
    EXPECT_TRUE(child.expired());
    EXPECT_EQ(0u, parent->getChildrenCount());
}

TEST_F(NodeTree, ANodeWithAParentCannotBeAddedElsewhere) {
    Node* first = runNewScene();
    Node* second = Node::create();
    Node* child = Node::create();
    first->addChild(child);
    // The second add is refused; it does not move the child. It has to be removed from its first
    // parent before it can go elsewhere.
    second->addChild(child);
    EXPECT_EQ(first, child->getParent());
    EXPECT_EQ(0u, second->getChildrenCount());
}

TEST_F(NodeTree, ChildrenStayInZOrderThenInTheOrderAdded) {
    Node* parent = Node::create();
    Node* a = Node::create();
    Node* b = Node::create();
    Node* c = Node::create();
    Node* d = Node::create();
    // The arguments are child, z order and tag.
    parent->addChild(a, 1, 1);
    parent->addChild(b, -1, 2);
    parent->addChild(c, 1, 3);
    parent->addChild(d, 0, 4);
    // Sorted by z order: b at -1, d at 0, then a and c, which share 1 and keep the order they were
    // added in.
    EXPECT_EQ((std::vector<Node*>{b, d, a, c}), parent->getChildren());
    // A new z order takes effect on the list at once: a moves from before c to behind it.
    a->setLocalZOrder(5);
    EXPECT_EQ((std::vector<Node*>{b, d, c, a}), parent->getChildren());
    EXPECT_EQ(c, parent->getChildByTag(3));
    EXPECT_EQ(nullptr, parent->getChildByTag(9));
}

TEST_F(NodeTree, NodesOnTheStageRunAndLeaveWithTheirParent) {
    Node* scene = runNewScene();
    Node* layer = engine::Layer::create();
    Node* child = Node::create();
    layer->addChild(child);
    // Having a parent is not enough to run; the layer itself is not on the stage yet.
    EXPECT_FALSE(child->isRunning());
    scene->addChild(layer);
    EXPECT_TRUE(layer->isRunning());
    EXPECT_TRUE(child->isRunning());
    // The layer was given no size, so it has taken the 480x320 of the design resolution.
    EXPECT_EQ(engine::Size(480, 320), layer->getContentSize());
    // Keeps the layer, and through it the child, alive after the scene has let it go.
    layer->retain();
    // False skips the cleanup, yet the whole branch still stops running.
    layer->removeFromParentAndCleanup(false);
    EXPECT_FALSE(child->isRunning());
    layer->release();
}

TEST_F(NodeTree, CleanupStopsScheduledUpdatesAndTimers) {
    class Ticking : public Node {
    public:
        static Ticking* create() {
            auto* node = new Ticking();
            return engine::finishCreate(node, node->init());
        }
        void update(float) override { ++updates; }
        int updates = 0;
    };
    Node* scene = runNewScene();
    Ticking* node = Ticking::create();
    // The update counter is read after the node has left the scene, so the test needs its own
    // reference.
    node->retain();
    scene->addChild(node);
    int timer = 0;
    node->scheduleUpdate();
    // An interval of 0 fires once every frame, which is why timer and updates both stand at 3
    // after three frames.
    node->schedule([&](float) { ++timer; }, 0, "tick");
    m_director->runFrames(3);
    EXPECT_EQ(3, node->updates);
    EXPECT_EQ(3, timer);
    // Removing the node this way also cleans it up, so neither counter moves in the next three
    // frames although the node is still alive.
    node->removeFromParent();
    m_director->runFrames(3);
    EXPECT_EQ(3, node->updates);
    EXPECT_EQ(3, timer);
    EXPECT_FALSE(node->isScheduled("tick"));
    node->release();
}

TEST_F(NodeTree, PointsConvertBetweenNodeAndSceneThroughScalesAndAnchors) {
    Node* parent = Node::create();
    parent->setPosition(100, 50);
    parent->setScale(2);
    Node* child = Node::create();
    child->setContentSize({40, 20});
    child->setAnchorPoint({0.5f, 0.5f});
    child->setPosition(10, 10);
    child->setScale(0.5f);
    parent->addChild(child);

    // the child's centre sits at its position in the parent, (10, 10), so at 100 + 2 * 10
    const Vec2 centre = child->convertToWorldSpace({20, 10});
    EXPECT_FLOAT_EQ(120, centre.x);
    EXPECT_FLOAT_EQ(70, centre.y);
    // The way back must undo both scales and offsets and return the point it began with.
    const Vec2 back = child->convertToNodeSpace(centre);
    EXPECT_FLOAT_EQ(20, back.x);
    EXPECT_FLOAT_EQ(10, back.y);

    // The box is in the parent's space: the size scaled by 0.5 is 20 by 10 around (10, 10), so x
    // runs from 0 to 20 and y from 5 to 15.
    const engine::Rect box = child->getBoundingBox();
    EXPECT_FLOAT_EQ(0, box.getMinX());
    EXPECT_FLOAT_EQ(20, box.getMaxX());
    EXPECT_FLOAT_EQ(5, box.getMinY());
    EXPECT_FLOAT_EQ(15, box.getMaxY());
    // The parent's scale and position are applied on top: x from 100 + 2 * 0 to 100 + 2 * 20, y
    // from 50 + 2 * 5 to 50 + 2 * 15.
    const engine::Rect world = child->getWorldBoundingBox();
    EXPECT_FLOAT_EQ(100, world.getMinX());
    EXPECT_FLOAT_EQ(140, world.getMaxX());
    EXPECT_FLOAT_EQ(60, world.getMinY());
    EXPECT_FLOAT_EQ(80, world.getMaxY());
}

TEST(WeakPtr, ExpiresWithItsObjectAndIsNullWhenEmpty) {
    EXPECT_EQ(nullptr, WeakPtr<Node>().get());
    EXPECT_EQ(nullptr, WeakPtr<Node>(nullptr).get());
    Node* node = Node::create();
    node->retain();
    WeakPtr<Node> weak(node);
    // A copy follows the same object, so both pointers must turn null when it dies, not just the
    // first.
    WeakPtr<Node> copy = weak;
    EXPECT_EQ(node, copy.get());
    // Empties the pool, so that the retain above is the sole reference left and the release below
    // destroys the node.
    engine::Director::getInstance()->runFrames(1);
    EXPECT_EQ(node, weak.get());
    node->release();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(nullptr, copy.get());
}

}  // namespace
