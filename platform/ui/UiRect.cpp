/*
 * Resolves anchored rectangles on each call: rect climbs to the nearest ancestor with a canvas or
 * a UiRect, and rectIn places this rectangle inside that one.
 */
#include "platform/ui/UiRect.h"

#include <nlohmann/json.hpp>

#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/Template.h"
#include "platform/ui/Canvas.h"

namespace platform {
Rect UiRect::rectIn(const Rect& p) const {
    const float ax0 = p.x + anchorMin.x * p.w, ax1 = p.x + anchorMax.x * p.w;
    const float ay0 = p.y + anchorMin.y * p.h, ay1 = p.y + anchorMax.y * p.h;
    const float w = ax1 - ax0 + sizeDelta.x, h = ay1 - ay0 + sizeDelta.y;
    const float px = ax0 + (ax1 - ax0) * pivot.x + anchoredPosition.x;
    const float py = ay0 + (ay1 - ay0) * pivot.y + anchoredPosition.y;
    // With the default fields in a parent at 0, 0 of 200 by 100, the anchors meet at 100, 50 and
    // span nothing, so the size is 100 by 100 and the corner lands at 50, 0.
    return {px - pivot.x * w, py - pivot.y * h, w, h};
}

Rect UiRect::rect() const {
    GameObject* g = gameObject();
    if (!g)
        return {};
    if (Canvas* c = g->getComponent<Canvas>())
        return c->rect();
    for (GameObject* p = g->parent(); p; p = p->parent()) {
        if (Canvas* c = p->getComponent<Canvas>())
            return rectIn(c->rect());
        if (UiRect* r = p->getComponent<UiRect>())
            return rectIn(r->rect());
    }
    return rectIn({});
}

void UiRect::stretch() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeDelta = {0, 0};
    anchoredPosition = {0, 0};
}

void UiRect::load(const nlohmann::json& data) {
    Component::load(data);
    Fields f(data);
    // Applied before the other fields are read, so a template can stretch an element and still
    // override single values.
    bool stretched = false;
    f.get("stretch", stretched);
    if (stretched)
        stretch();
    f.getVec2("anchorMin", anchorMin);
    f.getVec2("anchorMax", anchorMax);
    f.getVec2("pivot", pivot);
    f.getVec2("anchoredPosition", anchoredPosition);
    f.getVec2("sizeDelta", sizeDelta);
}

}  // namespace platform
