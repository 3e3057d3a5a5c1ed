/*
 * Paints one flat single-colour figure inside the element's rectangle. load picks the figure by
 * name, and draw converts the rectangle to screen space, where y grows downward, then builds the
 * corners and passes them to the painter as convex polygons. Nothing is cached, so a change of
 * shape or thickness shows at the next draw.
 */
#include "ui/HudShape.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Fields.h"
#include "platform/ui/Canvas.h"

namespace tobrin {
using namespace platform;

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kRingSegments = 32;

}  // namespace

void HudShape::draw(const UiDrawContext& ctx) const {
    const Color c = drawColor(ctx.alpha);
    // Fully faded elements skip the geometry work.
    if (c.a <= 0)
        return;
    const Rect r = ctx.canvas.toScreen(rect());
    const Vec2 mid{r.x + r.w / 2, r.y + r.h / 2};
    switch (shape) {
        case Shape::Diamond: {
            const Vec2 p[4] = {{mid.x, r.y}, {r.x + r.w, mid.y}, {mid.x, r.y + r.h}, {r.x, mid.y}};
            ctx.painter.fillPolygon(p, 4, c);
            break;
        }
        case Shape::Play: {
            const Vec2 p[3] = {{r.x, r.y}, {r.x + r.w, mid.y}, {r.x, r.y + r.h}};
            ctx.painter.fillPolygon(p, 3, c);
            break;
        }
        case Shape::Up: {
            const Vec2 p[3] = {{r.x, r.y + r.h}, {mid.x, r.y}, {r.x + r.w, r.y + r.h}};
            ctx.painter.fillPolygon(p, 3, c);
            break;
        }
        case Shape::Ring: {
            // The smaller side sets the radius, so the ring stays round in an oblong rectangle:
            // 100 by 60 gives outer 30 and, at thickness 0.18, inner 24.6.
            const float outer = std::min(r.w, r.h) / 2;
            const float inner = outer * (1 - std::clamp(thickness, 0.0f, 1.0f));
            // Each of the 32 quads covers 11.25 degrees; neighbours compute their shared edge from
            // the same angle, so no gap opens.
            for (int i = 0; i < kRingSegments; ++i) {
                const float a0 = 2 * kPi * i / kRingSegments;
                const float a1 = 2 * kPi * (i + 1) / kRingSegments;
                const Vec2 p[4] = {{mid.x + outer * std::cos(a0), mid.y + outer * std::sin(a0)},
                                   {mid.x + outer * std::cos(a1), mid.y + outer * std::sin(a1)},
                                   {mid.x + inner * std::cos(a1), mid.y + inner * std::sin(a1)},
                                   {mid.x + inner * std::cos(a0), mid.y + inner * std::sin(a0)}};
                ctx.painter.fillPolygon(p, 4, c);
            }
            break;
        }
        case Shape::Star: {
            const float outer = std::min(r.w, r.h) / 2;
            std::vector<Vec2> p;
            for (int i = 0; i < 10; ++i) {
                // Ten corners 36 degrees apart, starting at the top: even indices are tips, odd
                // ones the inner corners at 0.45 of the radius.
                const float a = -kPi / 2 + kPi * i / 5;
                const float rad = i % 2 == 0 ? outer : outer * 0.45f;
                p.push_back({mid.x + rad * std::cos(a), mid.y + rad * std::sin(a)});
            }
            // A star is not convex: draw it as five points around a pentagon.
            for (int i = 0; i < 10; i += 2) {
                // i + 9 is the previous corner modulo ten without going negative: tip 0 joins
                // corners 1 and 9.
                const Vec2 tri[3] = {p[i], p[(i + 1) % 10], p[(i + 9) % 10]};
                ctx.painter.fillPolygon(tri, 3, c);
            }
            const Vec2 core[5] = {p[1], p[3], p[5], p[7], p[9]};
            ctx.painter.fillPolygon(core, 5, c);
            break;
        }
    }
}

void HudShape::load(const nlohmann::json& data) {
    UiGraphic::load(data);
    Fields f(data);
    std::string s = "diamond";
    f.get("shape", s);
    shape = s == "play"   ? Shape::Play
            : s == "ring" ? Shape::Ring
            : s == "star" ? Shape::Star
                          : Shape::Diamond;
    f.get("thickness", thickness);
}

}  // namespace tobrin
