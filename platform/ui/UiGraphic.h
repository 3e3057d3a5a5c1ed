#pragma once
#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/render/DisplayPainter.h"

namespace platform {

class Canvas;

// What a graphic needs to draw itself: the painter, its canvas and the faded alpha above it.
struct UiDrawContext {
    DisplayPainter& painter;
    const Canvas& canvas;
    float alpha = 1.0f;
};

// Base of the interface's drawn elements (pictures, texts): a colour and whether touches
// stop on it.
class UiGraphic : public Component {
public:
    PLATFORM_COMPONENT(UiGraphic, Component)

    Color color{1, 1, 1, 1};
    bool raycastTarget = true;

    // Its rectangle in canvas units (the canvas's whole rectangle without a UiRect).
    Rect rect() const;
    // The colour drawn: its own, tinted by the control on its object, faded by its groups.
    Color drawColor(float alpha) const;
    // Called by the canvas in drawing order.
    virtual void draw(const UiDrawContext& context) const = 0;

    void load(const nlohmann::json& data) override;
};

}  // namespace platform
