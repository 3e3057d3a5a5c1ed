/*
 * Builds the compound painter operations from the primitive ones, so a painter gets sprite quads,
 * frames and the selection outline once it can fill rectangles and polygons and draw a sprite.
 * Nothing here keeps state.
 */
#include "platform/render/DisplayPainter.h"

#include <algorithm>

namespace platform {

// Rectangles that do not meet give a zero size, not a negative one: {0, 0, 10, 10} with {20, 0, 5,
// 5} gives {20, 0, 0, 5}.
Rect Rect::intersect(const Rect& o) const {
    const float x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    const float x1 = std::min(x + w, o.x + o.w), y1 = std::min(y + h, o.y + o.h);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

void DisplayPainter::drawSpriteQuad(const SpriteAsset* sprite, const Vec2 corners[4], Color tint) {
    const bool upright = corners[0].y == corners[1].y && corners[0].x == corners[3].x &&
                         corners[1].x > corners[0].x && corners[3].y > corners[0].y;
    if (upright)
        drawSprite(
            sprite,
            {corners[0].x, corners[0].y, corners[1].x - corners[0].x, corners[3].y - corners[0].y},
            tint);
    else
        fillPolygon(corners, 4, tint);
}

void DisplayPainter::strokeRect(const Rect& r, float width, Color c) {
    if (width <= 0)
        return;
    // The top and bottom bars include the corners and the side bars stop short of them, so a
    // translucent colour is not laid twice.
    fillRect({r.x - width, r.y - width, r.w + 2 * width, width}, c);
    fillRect({r.x - width, r.y + r.h, r.w + 2 * width, width}, c);
    fillRect({r.x - width, r.y, width, r.h}, c);
    fillRect({r.x + r.w, r.y, width, r.h}, c);
}

void DisplayPainter::selectionOutline(const Rect& r, float scale) {
    const float w = std::max(2.0f, 4.0f * scale);
    strokeRect(r, w, {1.0f, 0.85f, 0.25f, 1.0f});
    // Grown by the light frame's width, so the dark edge starts where the light one ends.
    const Rect outer{r.x - w, r.y - w, r.w + 2 * w, r.h + 2 * w};
    strokeRect(outer, std::max(1.0f, 2.0f * scale), {0.05f, 0.05f, 0.08f, 0.9f});
}

}  // namespace platform
