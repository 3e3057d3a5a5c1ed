/*
 * Keeps a value between two limits and shows it through the horizontal anchors of a fill child and
 * a handle child. A touch or drag maps its x across the slider's width to a value, so the handle
 * jumps to the touch. setValue then clamps, rounds if asked, updates the children and calls the
 * handlers.
 */
#include "platform/ui/UiSlider.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/ui/UiRect.h"

namespace platform {

float UiSlider::normalizedValue() const {
    // With limits 10 and 30 a value of 15 gives 0.25; equal limits give 0 instead of dividing by
    // zero.
    return maxValue > minValue ? (value_ - minValue) / (maxValue - minValue) : 0.0f;
}

void UiSlider::setValue(float v, bool notify) {
    // The limits are sorted because a template may give them in reverse, and clamp needs the lower
    // one first.
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = clamp(v, lo, hi);
    if (wholeNumbers)
        v = std::round(v);
    // Compared after rounding, so a drag from 3 to 3.2 on a whole-number slider calls no handler.
    const bool changed = v != value_;
    value_ = v;
    refresh();
    if (changed && notify) {
        const auto handlers = handlers_;
        for (const auto& h : handlers)
            h(value_);
    }
}

void UiSlider::setFromPoint(Vec2 point) {
    UiRect* r = gameObject()->getComponent<UiRect>();
    if (!r || !isInteractable())
        return;
    const Rect rect = r->rect();
    const float t = rect.w > 0 ? clamp((point.x - rect.x) / rect.w, 0, 1) : 0;
    setValue(minValue + t * (maxValue - minValue));
}

void UiSlider::pointerDown(Vec2 point) {
    UiSelectable::pointerDown(point);
    setFromPoint(point);
}

void UiSlider::pointerDrag(Vec2 point, Vec2) {
    setFromPoint(point);
}

void UiSlider::refresh() {
    if (!gameObject())
        return;
    // Clamped again because the limits are public and may have changed since the value was set.
    const float t = clamp(normalizedValue(), 0, 1);
    if (GameObject* f = gameObject()->findChild(fill))
        if (UiRect* r = f->getComponent<UiRect>()) {
            r->anchorMin.x = 0;
            r->anchorMax.x = t;
        }
    if (GameObject* h = gameObject()->findChild(handle))
        if (UiRect* r = h->getComponent<UiRect>())
            r->anchorMin.x = r->anchorMax.x = t;
}

void UiSlider::load(const nlohmann::json& data) {
    UiSelectable::load(data);
    Fields f(data);
    f.get("minValue", minValue);
    f.get("maxValue", maxValue);
    f.get("wholeNumbers", wholeNumbers);
    f.get("fill", fill);
    f.get("handle", handle);
    // Read after the limits, since it starts from minValue and is clamped to both; no handler is
    // called.
    float v = minValue;
    f.get("value", v);
    value_ = clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
}

}  // namespace platform
