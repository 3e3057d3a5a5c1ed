/*
 * Drives one icon of the buff bar, frame by frame. The owner of the bar sets `slot` and `seconds`
 * from outside; the icon counts `intro` down by itself and blends its position and size from the
 * screen's middle to its slot.
 */
#include "powerups/BuffIcon.h"

#include <algorithm>
#include <cmath>

#include "boot/AssetBundle_Manager.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiText.h"

namespace tobrin {
using namespace platform;

namespace {

Canvas* canvasAbove(GameObject* g) {
    for (GameObject* p = g; p; p = p->parent())
        if (Canvas* c = p->getComponent<Canvas>())
            return c;
    return nullptr;
}

}  // namespace

void BuffIcon::lateUpdate() {
    // At 1.5 per second the flight from 1 to 0 takes about 0.67 seconds.
    intro = std::max(0.0f, intro - kIntroRate * Time::deltaTime());
    GameObject* g = gameObject();
    if (!pictured_) {
        // The power-up's picture, named after it, sits in the "general" bundle; the letter
        // stands in only where there is none.
        pictured_ = true;
        const AssetBundle_Manager* bundles = AssetBundle_Manager::instance.get();
        if (bundles && bundles->PictureFromGeneral(g->getComponent<UiImage>()))
            if (GameObject* label = g->findChild("Label"))
                label->setActive(false);
    }
    UiRect* rect = g->getComponent<UiRect>();
    if (rect) {
        // Taken once, before sizeDelta is overwritten below; reading it again each frame would
        // multiply the scale up.
        if (size_.x == 0 && size_.y == 0)
            size_ = rect->sizeDelta;
        const Vec2 size = size_;
        // Its place in the bar, and the middle of the screen, both seen from the bar.
        const Vec2 place{(slot + 0.5f) * kSlotSpacing, 0};
        // Without a canvas or bar the middle equals the place, so the icon only shrinks where it
        // stands.
        Vec2 middle = place;
        GameObject* bar = g->parent();
        UiRect* barRect = bar ? bar->getComponent<UiRect>() : nullptr;
        if (Canvas* canvas = canvasAbove(g); canvas && barRect) {
            const Rect screen = canvas->rect();
            const Rect b = barRect->rect();
            middle = {screen.x + screen.w / 2 - b.x, screen.y + screen.h / 2 - (b.y + b.h / 2)};
        }
        rect->anchorMin = rect->anchorMax = {0, 0.5f};
        rect->pivot = {0.5f, 0.5f};
        rect->anchoredPosition = {place.x + (middle.x - place.x) * intro,
                                  place.y + (middle.y - place.y) * intro};
        // The scale runs from 4 at intro 1 through 2.5 at 0.5 to 1.
        const float scale = 1 + (kIntroScale - 1) * intro;
        rect->sizeDelta = {size.x * scale, size.y * scale};
    }
    // Rounded up, so 2.1 seconds shows 3 and 0 appears only once the time is out.
    if (GameObject* t = g->findChild("Time"))
        if (UiText* text = t->getComponent<UiText>())
            text->text = std::to_string(static_cast<int>(std::ceil(std::max(0.0f, seconds))));
}

}  // namespace tobrin
