/*
 * Works out where a graphic lies and in which colour it is drawn, from the other components on its
 * object and the canvas above it.
 */
#include "platform/ui/UiGraphic.h"

#include <nlohmann/json.hpp>

#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/Template.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSelectable.h"

namespace platform {

Rect UiGraphic::rect() const {
    if (UiRect* r = gameObject()->getComponent<UiRect>())
        return r->rect();
    if (Canvas* c = gameObject()->getComponentInParent<Canvas>())
        return c->rect();
    return {};
}

Color UiGraphic::drawColor(float alpha) const {
    Color c = color;
    if (UiSelectable* s = gameObject()->getComponent<UiSelectable>(); s && s->enabled()) {
        const Color t = s->tint();
        // The channels multiply, so a white tint changes nothing. An alpha of 1 under the default
        // disabled tint (0.5) and a context alpha of 0.5 ends as 0.25.
        c = {c.r * t.r, c.g * t.g, c.b * t.b, c.a * t.a};
    }
    c.a *= alpha;
    return c;
}

void UiGraphic::load(const nlohmann::json& data) {
    Component::load(data);
    // A base (of game graphics too): the class it really is decides whether it is judged.
    Fields f = Fields::forBase(data);
    f.getColor("color", color);
    f.get("raycastTarget", raycastTarget);
}

}  // namespace platform
