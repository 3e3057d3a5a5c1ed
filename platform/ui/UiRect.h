#pragma once
#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/render/DisplayPainter.h"

namespace platform {

// The rectangle of an interface element inside its parent's: anchors (fractions of the parent
// where the corners are tied), a pivot (the point that `anchoredPosition` places) and a size
// added to the anchored span. Canvas units, origin bottom-left, y up; layouts made of anchors
// stay right on any aspect ratio.
class UiRect : public Component {
public:
    PLATFORM_COMPONENT(UiRect, Component)

    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};

    // The rectangle in its canvas's units, from the nearest ancestor UiRect or canvas.
    Rect rect() const;
    // Where this rectangle lies inside a parent rectangle.
    Rect rectIn(const Rect& parent) const;
    // Stretches to fill the parent exactly.
    void stretch();

    void load(const nlohmann::json& data) override;
};

}  // namespace platform
