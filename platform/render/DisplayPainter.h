#pragma once
#include <string_view>

#include "platform/base/Math.h"

namespace platform {

class SpriteAsset;

// An axis-aligned rectangle: x, y of its first corner, width and height.
struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    constexpr bool contains(Vec2 p) const {
        return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h;
    }
    constexpr bool operator==(const Rect&) const = default;
    Rect intersect(const Rect& o) const;
};

// What a drawer may put on the screen, in screen pixels with y growing downwards. The real
// window paints through SDL; tests record the calls.
class DisplayPainter {
public:
    virtual ~DisplayPainter() = default;
    virtual void fillRect(const Rect& r, Color c) = 0;
    virtual void fillCircle(Vec2 center, float radius, Color c) = 0;
    // A convex polygon (rotated boxes).
    virtual void fillPolygon(const Vec2* points, int count, Color c) = 0;
    virtual void drawSprite(const SpriteAsset* sprite, const Rect& r, Color tint) = 0;
    // A sprite turned, scaled or flipped: `corners` are where the picture's top-left, top-right,
    // bottom-right and bottom-left corners land. This default draws an upright, unflipped quad
    // as drawSprite and any other as a polygon in the tint; painters that can turn a picture
    // draw it.
    virtual void drawSpriteQuad(const SpriteAsset* sprite, const Vec2 corners[4], Color tint);
    // One run of text with its top-left corner at `topLeft`.
    virtual void drawText(std::string_view text, Vec2 topLeft, int pixelSize, bool bold,
                          Color c) = 0;
    // Clips every later call to `r` (within the current clip) until the matching popClip.
    virtual void pushClip(const Rect& r) = 0;
    virtual void popClip() = 0;

    // A frame of `width` pixels just outside `r` (the selected control's outline).
    void strokeRect(const Rect& r, float width, Color c);
    // The keyboard and controller selection: a light frame with a dark edge, seen on any colour.
    void selectionOutline(const Rect& r, float scale);
};

}  // namespace platform
