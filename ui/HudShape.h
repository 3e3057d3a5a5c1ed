#pragma once
#include "platform/ui/UiGraphic.h"

namespace tobrin {

// Flat pictures the run screens draw before their artwork exists: a gem (diamond), a play
// arrow, an up arrow, a ring (for the held jump button) and a star, fitted to the element's
// rectangle.
class HudShape : public platform::UiGraphic {
public:
    PLATFORM_COMPONENT(HudShape, platform::UiGraphic)
    enum class Shape { Diamond, Play, Up, Ring, Star };

    HudShape() { raycastTarget = false; }

    Shape shape = Shape::Diamond;
    float thickness = 0.18f;  // a ring's width, as a fraction of its radius

    void draw(const platform::UiDrawContext& context) const override;
    void load(const nlohmann::json& data) override;
};

}  // namespace tobrin
