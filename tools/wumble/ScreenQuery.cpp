/*
 * Answers questions about a scene by walking its nodes in drawing order, so that a later match
 * lies in front of an earlier one. The walk hands shown nodes to a visitor, which compares the
 * names a node could go by with the one asked for, or tests its box against a point. Nothing is
 * kept between calls: an answer holds for the tree as it stood, and a node pointer lasts no longer
 * than its node.
 */
#include "ScreenQuery.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <typeinfo>

#include "engine/core/Director.h"
#include "engine/core/GLView.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Node.h"
#include "engine/nodes/Scene.h"
#include "engine/nodes/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/MenuItem.h"
#include "engine/ui/MenuItemLabel.h"
#include "engine/ui/Widget.h"
#include "store/DataTableCard.h"
#include "store/DataTableFile.h"

namespace {

using engine::Node;

// A widget or menu item counts by its type alone, another node only through listeners of its own;
// insideTouchable is what looks at the parents.
bool takesTouches(const Node* node) {
    return dynamic_cast<const engine::Widget*>(node) != nullptr ||
           dynamic_cast<const engine::MenuItem*>(node) != nullptr ||
           !node->getTouchListeners().empty();
}

// A file's name matches with or without its folder and its suffix.
bool imageMatches(const std::string& image, const std::string& name) {
    if (image.empty()) {
        return false;
    }
    if (image == name) {
        return true;
    }
    // For "ui/start.png" the names "start.png" and "start" match, but "ui/start" does not.
    const std::filesystem::path path(image);
    return path.filename().string() == name || path.stem().string() == name;
}

// The names a person could give the node: its image, its text.
std::vector<std::string> namesOf(const Node* node) {
    std::vector<std::string> names;
    // The first kind that fits decides, so a node gives one name at most; that name may be empty.
    if (const auto* button = dynamic_cast<const engine::Button*>(node)) {
        names.push_back(button->getShownImage());
    } else if (const auto* box = dynamic_cast<const engine::EditBox*>(node)) {
        // A password box goes by its placeholder even when filled, which keeps the typed text out
        // of tappableNames.
        const bool secret = box->getInputFlag() == engine::EditBox::InputFlag::PASSWORD;
        names.push_back(box->getText().empty() || secret ? box->getPlaceHolder() : box->getText());
    } else if (const auto* item = dynamic_cast<const engine::MenuItemLabel*>(node)) {
        names.push_back(item->getString());
    } else if (const auto* label = dynamic_cast<const engine::Label*>(node)) {
        names.push_back(label->getString());
    } else if (const auto* sprite = dynamic_cast<const engine::Sprite*>(node)) {
        names.push_back(sprite->getFilePath());
    }
    return names;
}

// Every shown node, back to front as drawn: children below zero, the node, the others.
template <typename Visit>
void walkShown(const Node* node, const Visit& visit) {
    // A hidden node ends the walk for its whole branch, even for children marked visible.
    if (node == nullptr || !node->isVisible()) {
        return;
    }
    // A copy is sorted, so the tree keeps its order, and siblings of equal order stay as they
    // stood. Children with orders 2, -1 and 0 give the visits -1, the node itself, 0, 2.
    std::vector<const Node*> children(node->getChildren().begin(), node->getChildren().end());
    std::stable_sort(children.begin(), children.end(), [](const Node* a, const Node* b) {
        return a->getLocalZOrder() < b->getLocalZOrder();
    });
    size_t next = 0;
    for (; next < children.size() && children[next]->getLocalZOrder() < 0; ++next) {
        walkShown(children[next], visit);
    }
    visit(node);
    for (; next < children.size(); ++next) {
        walkShown(children[next], visit);
    }
}

// For "card N": the file of card N's cover as the store keeps it, which the card list
// shows; empty for another name or a card without a cover on the device.
std::string coverFileOf(const std::string& name) {
    const std::string prefix = "card ";
    if (name.rfind(prefix, 0) != 0) {
        return std::string();
    }
    char* end = nullptr;
    const std::string digits = name.substr(prefix.size());
    const long number = std::strtol(digits.c_str(), &end, 10);
    // strtol reads an empty text as 0 with `end` on the terminator, so that case needs its own
    // test. "card 12" gives 12, while "card 12a" stops at the a and is refused.
    if (digits.empty() || *end != '\0' || number < 0 || number > 65535) {
        return std::string();
    }
    const DataCardInfo card = DataTableCard::instance()->find(static_cast<int>(number));
    if (card.id.empty() || card.coverFileUrl.empty()) {
        return std::string();
    }
    return DataTableFile::instance()->findBySourceUrl(card.coverFileUrl).fileName;
}

// A caption that holds its edit box names the field: a tap on it goes into the field.
const Node* fieldOfCaption(const Node* node) {
    if (dynamic_cast<const engine::Label*>(node) == nullptr) {
        return node;
    }
    for (const Node* child : node->getChildren()) {
        if (dynamic_cast<const engine::EditBox*>(child) != nullptr && child->isVisible()) {
            return child;
        }
    }
    return node;
}

// Climbs to the root, since a label inside a button has no listener itself but is still a place to
// tap the button.
bool insideTouchable(const Node* node) {
    for (const Node* up = node; up != nullptr; up = up->getParent()) {
        if (takesTouches(up)) {
            return true;
        }
    }
    return false;
}

}  // namespace

// typeid gives the object's own class and would throw on a null scene, hence the early "none". The
// demangler turns "10LoginScene" into "LoginScene" in a buffer from malloc, which free must
// release; if it fails, the raw name is answered.
std::string ScreenQuery::sceneName(const engine::Scene* scene) {
    if (scene == nullptr) {
        return "none";
    }
    const char* mangled = typeid(*scene).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> readable(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && readable ? std::string(readable.get()) : std::string(mangled);
}

// Keeps two candidates through one walk, overwritten as later nodes match, and prefers the
// touchable one even when a plain match is drawn in front of it. Texts must be equal as a whole,
// while images may also match by the card's cover file.
const engine::Node* ScreenQuery::findTappable(const engine::Scene* scene, const std::string& name) {
    const Node* touchable = nullptr;
    const Node* plain = nullptr;
    const std::string cover = coverFileOf(name);
    walkShown(scene, [&](const Node* node) {
        for (const std::string& shown : namesOf(node)) {
            const bool text = dynamic_cast<const engine::Sprite*>(node) == nullptr &&
                              dynamic_cast<const engine::Button*>(node) == nullptr;
            const bool named =
                text ? shown == name
                     : imageMatches(shown, name) || (!cover.empty() && imageMatches(shown, cover));
            if (!named) {
                continue;
            }
            // the last one drawn is the frontmost
            (insideTouchable(node) ? touchable : plain) = fieldOfCaption(node);
        }
    });
    return touchable != nullptr ? touchable : plain;
}

// The node must not be null. The scene is walked again for each point tried, at most 26 times: the
// centre and 25 grid points.
engine::Vec2 ScreenQuery::uncoveredPoint(const engine::Scene* scene, const engine::Node* node) {
    const engine::Rect box = node->getWorldBoundingBox();
    // the node that takes touches at the point: the one drawn last whose box holds it
    auto frontmostAt = [scene](const engine::Vec2& point) {
        const Node* front = nullptr;
        walkShown(scene, [&](const Node* shown) {
            if (takesTouches(shown) && shown->getWorldBoundingBox().containsPoint(point)) {
                front = shown;
            }
        });
        return front;
    };
    // Both directions count: a touchable child of the node may take the touch, and so may a button
    // around a label. Where nothing takes touches `other` is null and the answer is false.
    auto related = [node](const Node* other) {
        for (const Node* up = other; up != nullptr; up = up->getParent()) {
            if (up == node) {
                return true;
            }
        }
        for (const Node* up = node; up != nullptr; up = up->getParent()) {
            if (up == other) {
                return true;
            }
        }
        return false;
    };
    const engine::Vec2 centre = box.getCenter();
    if (related(frontmostAt(centre))) {
        return centre;
    }
    constexpr int kSteps = 6;
    // Starting at 1 leaves out the edges: a box from 0 to 60 is tried at 10, 20, 30, 40 and 50.
    for (int row = 1; row < kSteps; ++row) {
        for (int column = 1; column < kSteps; ++column) {
            const engine::Vec2 point(box.getMinX() + box.size.width * column / kSteps,
                                     box.getMinY() + box.size.height * row / kSteps);
            if (related(frontmostAt(point))) {
                return point;
            }
        }
    }
    return centre;
}

// Leaves out plain pictures and texts, though findTappable falls back on them. "ui/start.png" is
// listed as start and a text in quotes; repeats are dropped.
std::vector<std::string> ScreenQuery::tappableNames(const engine::Scene* scene) {
    std::vector<std::string> found;
    walkShown(scene, [&](const Node* node) {
        if (!insideTouchable(node)) {
            return;
        }
        for (const std::string& shown : namesOf(node)) {
            if (shown.empty()) {
                continue;
            }
            const bool image = dynamic_cast<const engine::Sprite*>(node) != nullptr ||
                               dynamic_cast<const engine::Button*>(node) != nullptr;
            const std::string named =
                image ? std::filesystem::path(shown).stem().string() : "\"" + shown + "\"";
            if (std::find(found.begin(), found.end(), named) == found.end()) {
                found.push_back(named);
            }
        }
    });
    return found;
}

// A button in a panel that slides in may have no action itself, so its parents are asked too.
bool ScreenQuery::showsAtRest(const engine::Scene* scene, const std::string& name) {
    const Node* node = findTappable(scene, name);
    if (node == nullptr) {
        return false;
    }
    for (const Node* up = node; up != nullptr && up != scene; up = up->getParent()) {
        if (up->getNumberOfRunningActions() > 0) {
            return false;
        }
    }
    return true;
}

// Part of a text is enough here, unlike in findTappable; an empty text is met by any shown label
// or edit box.
bool ScreenQuery::showsText(const engine::Scene* scene, const std::string& text) {
    bool shown = false;
    walkShown(scene, [&](const Node* node) {
        if (const auto* label = dynamic_cast<const engine::Label*>(node)) {
            shown = shown || label->getString().find(text) != std::string::npos;
        } else if (const auto* box = dynamic_cast<const engine::EditBox*>(node)) {
            shown = shown || box->getDisplayedText().find(text) != std::string::npos;
        }
    });
    return shown;
}

engine::Vec2 ScreenQuery::frameToScene(const engine::Vec2& framePixel) {
    const engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    return view != nullptr ? view->convertFramePointToDesign(framePixel) : framePixel;
}

// Scales the distance from the middle of the design and flips y, which grows upwards in the scene
// and downwards in the frame. With a 320 by 480 design, a 640 by 960 frame and scale 2, the centre
// (100, 400) gives x = -60 * 2 + 320 = 200 and y = 480 - 160 * 2 = 160.
engine::Vec2 ScreenQuery::nodeToFrame(const engine::Node* node) {
    const engine::Vec2 centre = node->getWorldBoundingBox().getCenter();
    const engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    if (view == nullptr) {
        return centre;
    }
    const engine::Size frame = view->getFrameSize();
    const engine::Size design = view->getDesignResolutionSize();
    return {(centre.x - design.width / 2) * view->getScaleX() + frame.width / 2,
            frame.height / 2 - (centre.y - design.height / 2) * view->getScaleY()};
}
