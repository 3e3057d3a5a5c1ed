#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/render/DisplayPainter.h"

namespace platform {

class GameObject;
class SceneManager;
class UiSelectable;

// One element of the interface in drawing order, with what its ancestors impose on it.
struct UiNode {
    GameObject* object = nullptr;
    class Canvas* canvas = nullptr;
    Rect clip;           // canvas units; touches and drawing outside it are ignored
    float alpha = 1.0f;  // product of the canvas groups above
    bool blocks = true;  // every canvas group above blocks touches
    bool interactable = true;
};

// What a touch hit: the topmost element under it and the control that takes the press
// (nullptr when that control is missing or not interactable: the press is then swallowed).
struct UiHit {
    GameObject* object = nullptr;
    UiSelectable* control = nullptr;
};

// The root of a screen-space interface: scales a reference resolution to the screen and draws
// its branch over the world, later siblings on top. Canvases with a higher sorting order lie
// above lower ones. By default the whole reference area fits the screen both ways and the
// canvas extends along the longer axis, so edge-anchored elements stay at the screen's edges
// and centred panels stay whole from 4:3 to 21:9 and in tall windows.
class Canvas : public Component {
public:
    PLATFORM_COMPONENT(Canvas, Component)

    int sortingOrder = 0;
    Vec2 referenceResolution{1280, 720};
    enum class ScaleMode {
        Expand,              // the smaller of the width and height ratios: all of it shows
        MatchWidthOrHeight,  // a blend of the two ratios, by `matchWidthOrHeight`
    };
    ScaleMode scaleMode = ScaleMode::Expand;
    // With MatchWidthOrHeight: 0 matches the width, 1 the height, in between a blend.
    float matchWidthOrHeight = 1.0f;

    // Screen pixels per canvas unit on the current display.
    float scaleFactor() const;
    float scaleFactor(Vec2 screen) const;
    // The whole screen in canvas units.
    Rect rect() const;
    // Converts a rectangle in canvas units (y up) to screen pixels (y down).
    Rect toScreen(const Rect& r) const;
    Vec2 toCanvas(Vec2 screenPointYUp) const;

    // Every active interface element of the loaded scenes, bottom first.
    static std::vector<UiNode> nodes(SceneManager& scenes);
    // The topmost element under a screen point (pixels, y up) that takes touches.
    static UiHit hitTest(SceneManager& scenes, Vec2 screenPoint);
    // Draws every canvas of the loaded scenes.
    static void drawAll(SceneManager& scenes, DisplayPainter& painter);

    void load(const nlohmann::json& data) override;
};

}  // namespace platform
