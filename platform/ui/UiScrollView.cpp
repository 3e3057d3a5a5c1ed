/*
 * Scrolls a content rectangle inside a view by writing the content's anchoredPosition, which is
 * the scroll state itself; the normalized positions are computed from it. Drags, wheel steps and
 * linked scroll bars change that offset and then pass through clampContent, which limits it and
 * hands the new size and value to the bars. The link back from the bars is made in start, so
 * before that moving a bar does not move the content. lateUpdate clamps again, which picks up
 * content or views that changed size.
 */
#include "platform/ui/UiScrollView.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiScrollbar.h"

namespace platform {

UiRect* UiScrollView::contentRect() const {
    GameObject* c = Ui::findObject(gameObject(), content);
    return c ? c->getComponent<UiRect>() : nullptr;
}

Vec2 UiScrollView::scrollRange() const {
    UiRect* view = gameObject()->getComponent<UiRect>();
    UiRect* c = contentRect();
    if (!view || !c)
        return {};
    const Rect v = view->rect(), r = c->rect();
    // Content 500 high in a view 300 high can move 200; smaller content gives 0, not a negative
    // range.
    return {std::max(0.0f, r.w - v.w), std::max(0.0f, r.h - v.h)};
}

float UiScrollView::verticalNormalizedPosition() const {
    UiRect* c = contentRect();
    const float range = scrollRange().y;
    // The offset grows as the content moves up, so the value falls: 50 of a range of 200 gives
    // 0.75. Content that fits counts as being at the top, and the range test also prevents a
    // division by zero.
    return c && range > 0 ? 1 - clamp(c->anchoredPosition.y / range, 0, 1) : 1.0f;
}

float UiScrollView::horizontalNormalizedPosition() const {
    UiRect* c = contentRect();
    const float range = scrollRange().x;
    // Content moves left to show its right part, so the offset runs from 0 down to -range. An
    // offset of -50 with a range of 200 gives 0.25, with 0 at the left edge.
    return c && range > 0 ? clamp(-c->anchoredPosition.x / range, 0, 1) : 0.0f;
}

void UiScrollView::setVerticalNormalizedPosition(float v) {
    if (UiRect* c = contentRect())
        c->anchoredPosition.y = (1 - clamp(v, 0, 1)) * scrollRange().y;
    clampContent();
}

void UiScrollView::setHorizontalNormalizedPosition(float v) {
    if (UiRect* c = contentRect())
        c->anchoredPosition.x = -clamp(v, 0, 1) * scrollRange().x;
    clampContent();
}

void UiScrollView::moveContent(Vec2 delta) {
    UiRect* c = contentRect();
    if (!c)
        return;
    if (vertical)
        c->anchoredPosition.y += delta.y;
    if (horizontal)
        c->anchoredPosition.x += delta.x;
    clampContent();
}

UiScrollbar* UiScrollView::findBar(const std::string& name) const {
    if (name.empty())
        return nullptr;
    GameObject* root = gameObject();
    // A bar usually sits beside the content or outside the view, so the search starts at the
    // canvas. The first object of that name wins, so the name has to be unique there.
    if (Canvas* canvas = gameObject()->getComponentInParent<Canvas>())
        root = canvas->gameObject();
    GameObject* g = Ui::findObject(root, name);
    return g ? g->getComponent<UiScrollbar>() : nullptr;
}

void UiScrollView::clampContent() {
    UiRect* c = contentRect();
    if (!c)
        return;
    const Vec2 range = scrollRange();
    // An axis that is switched off is held at 0, whatever wrote to the offset.
    c->anchoredPosition.y = vertical ? clamp(c->anchoredPosition.y, 0, range.y) : 0;
    c->anchoredPosition.x = horizontal ? clamp(c->anchoredPosition.x, -range.x, 0) : 0;
    if (syncing_)
        return;
    // While this is set, the handlers added in start ignore the bars, and a nested call stops
    // after clamping, so view and bars cannot drive each other in a loop.
    syncing_ = true;
    UiRect* view = gameObject()->getComponent<UiRect>();
    const Rect v = view ? view->rect() : Rect{};
    const Rect r = c->rect();
    if (UiScrollbar* bar = findBar(verticalScrollbar)) {
        // The handle shows the visible share: a view of 300 over content of 500 gives 0.6, and
        // content that fits fills the bar.
        bar->setSize(r.h > 0 ? std::min(1.0f, v.h / r.h) : 1.0f);
        bar->setValue(verticalNormalizedPosition(), false);
    }
    if (UiScrollbar* bar = findBar(horizontalScrollbar)) {
        bar->setSize(r.w > 0 ? std::min(1.0f, v.w / r.w) : 1.0f);
        bar->setValue(horizontalNormalizedPosition(), false);
    }
    syncing_ = false;
}

void UiScrollView::start() {
    if (UiScrollbar* bar = findBar(verticalScrollbar))
        bar->onValueChanged([self = Ref<UiScrollView>(this)](float v) {
            if (self && !self->syncing_)
                self->setVerticalNormalizedPosition(v);
        });
    if (UiScrollbar* bar = findBar(horizontalScrollbar))
        bar->onValueChanged([self = Ref<UiScrollView>(this)](float v) {
            if (self && !self->syncing_)
                self->setHorizontalNormalizedPosition(v);
        });
    clampContent();
}

void UiScrollView::pointerDrag(Vec2, Vec2 delta) {
    if (isInteractable())
        moveContent(delta);
}

void UiScrollView::scroll(Vec2 steps) {
    // With the default sensitivity a y step of 1 lowers the offset by 40, towards the top of the
    // content.
    if (isInteractable())
        moveContent({steps.x * scrollSensitivity, -steps.y * scrollSensitivity});
}

void UiScrollView::load(const nlohmann::json& data) {
    UiSelectable::load(data);
    Fields f(data);
    f.get("content", content);
    f.get("verticalScrollbar", verticalScrollbar);
    f.get("horizontalScrollbar", horizontalScrollbar);
    f.get("vertical", vertical);
    f.get("horizontal", horizontal);
    f.get("scrollSensitivity", scrollSensitivity);
    // A scroll view has no pressed look.
    pressedColor = normalColor;
}

}  // namespace platform
