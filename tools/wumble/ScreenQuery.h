// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Geometry.h"

namespace engine {
class Node;
class Scene;
}  // namespace engine

// What the running scene shows, as a script or a tester names it: the scene's class, the
// buttons by the image or the text they show, the texts on screen.
class ScreenQuery {
public:
    // The scene's class name ("LoginScene"); "none" without a scene.
    static std::string sceneName(const engine::Scene* scene);

    // The frontmost shown node that a person would tap for `name`: a button or a sprite
    // whose image is named so (the file's name with or without its suffix, or the sheet
    // frame's name), a menu item, edit box or label showing that text, or the placeholder
    // of an empty edit box; a caption holding its edit box answers the field, and "card N"
    // names the cover of card N as the store keeps it. Nodes that take touches win over
    // plain pictures and texts. Null when nothing shows it.
    static const engine::Node* findTappable(const engine::Scene* scene, const std::string& name);
    // A point of the scene on the node where the node, not another in front of it, takes
    // the touch: its centre when nothing covers that, else the first uncovered point of a
    // grid over it; the centre when every point is covered.
    static engine::Vec2 uncoveredPoint(const engine::Scene* scene, const engine::Node* node);
    // What findTappable could find on the scene, for a line saying what is there.
    static std::vector<std::string> tappableNames(const engine::Scene* scene);

    // findTappable finds `name`, and no action moves it or what holds it (the scene aside).
    static bool showsAtRest(const engine::Scene* scene, const std::string& name);

    // A shown label or edit box contains the text.
    static bool showsText(const engine::Scene* scene, const std::string& text);

    // A frame pixel (from the top left, as in a snapshot) as a point of the scene.
    static engine::Vec2 frameToScene(const engine::Vec2& framePixel);
    // The node's centre as a frame pixel.
    static engine::Vec2 nodeToFrame(const engine::Node* node);
};
