/*
 * Keeps a scroll bar's value and handle size as fractions from 0 to 1 and shows them through the
 * anchors of the handle child. Touches and drags become values by dividing by the free track,
 * which is the length that the handle does not cover. Both go through setValue, which clamps,
 * places the handle and then calls the handlers if the value changed.
 */
#include "platform/ui/UiScrollbar.h"

#include <nlohmann/json.hpp>

#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/ui/UiRect.h"

namespace platform {

void UiScrollbar::setValue(float v, bool notify) {
    v = clamp(v, 0, 1);
    const bool changed = v != value_;
    value_ = v;
    refresh();
    if (changed && notify) {
        // A copy, so a handler may add another one without disturbing the loop.
        const auto handlers = handlers_;
        for (const auto& h : handlers)
            h(value_);
    }
}

void UiScrollbar::setSize(float s) {
    size_ = clamp(s, 0, 1);
    refresh();
}

void UiScrollbar::pointerDown(Vec2 point) {
    UiSelectable::pointerDown(point);
    UiRect* r = gameObject()->getComponent<UiRect>();
    if (!r || !isInteractable())
        return;
    // A touch on the track centres the handle under it.
    const Rect rect = r->rect();
    const bool vertical = direction == Direction::BottomToTop;
    const float track = (vertical ? rect.h : rect.w) * (1 - size_);
    const float along = vertical ? point.y - rect.y : point.x - rect.x;
    const float handleLength = (vertical ? rect.h : rect.w) * size_;
    // On a bar 200 long with size 0.2 the handle takes 40 and the track 160, so a touch at 100
    // gives (100 - 20) / 160 = 0.5. A handle that fills the bar leaves no track to divide by.
    if (track > 0)
        setValue((along - handleLength / 2) / track);
}

void UiScrollbar::pointerDrag(Vec2, Vec2 delta) {
    UiRect* r = gameObject()->getComponent<UiRect>();
    if (!r || !isInteractable())
        return;
    const Rect rect = r->rect();
    const bool vertical = direction == Direction::BottomToTop;
    const float track = (vertical ? rect.h : rect.w) * (1 - size_);
    // Relative to the current value: on a track of 160 a drag of 40 adds 0.25.
    if (track > 0)
        setValue(value_ + (vertical ? delta.y : delta.x) / track);
}

void UiScrollbar::refresh() {
    if (!gameObject())
        return;
    GameObject* h = gameObject()->findChild(handle);
    UiRect* r = h ? h->getComponent<UiRect>() : nullptr;
    if (!r)
        return;
    // Runs from 0 to 1 - size_, which keeps the handle on the bar: value 1 with size 0.2 spans 0.8
    // to 1.
    const float start = value_ * (1 - size_);
    if (direction == Direction::BottomToTop) {
        r->anchorMin = {0, start};
        r->anchorMax = {1, start + size_};
    } else {
        r->anchorMin = {start, 0};
        r->anchorMax = {start + size_, 1};
    }
    r->sizeDelta = {0, 0};
    r->anchoredPosition = {0, 0};
}

void UiScrollbar::load(const nlohmann::json& data) {
    UiSelectable::load(data);
    Fields f(data);
    f.getEnum("direction", direction, {{"leftToRight", Direction::LeftToRight}});
    f.get("handle", handle);
    f.get("value", value_);
    value_ = clamp(value_, 0, 1);
    f.get("size", size_);
    size_ = clamp(size_, 0, 1);
}

}  // namespace platform
