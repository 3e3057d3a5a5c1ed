/*
 * Turns the loaded scenes into painter calls for one frame. drawWorld walks the active objects for
 * directional lights, then collect walks them again for visible renderers and sorts them, and each
 * goes to the drawer found for its type, which maps world units to pixels through the CameraView.
 * If a light was found, the drawers paint through a wrapper that multiplies colours, so they need
 * no lighting code of their own. The drawer table and the sprite resolver are shared by the whole
 * process, and a renderer with no drawer is skipped, so registration has to come before the first
 * drawWorld.
 */
#include "platform/render/DisplayList.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/render/Font.h"
#include "platform/render/Light.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Renderer.h"
#include "platform/render/ShapeRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRenderer.h"

namespace platform {
namespace {

// Built on first call, so another file's static initialiser may set it whatever the initialisation
// order.
DisplayList::SpriteResolver& spriteResolver() {
    static DisplayList::SpriteResolver resolver;
    return resolver;
}

// Keyed by the address of the TypeInfo, so a type must have a single TypeInfo object. Map nodes do
// not move, which keeps a pointer returned by drawerFor valid when more kinds are added.
std::map<const TypeInfo*, DisplayList::Drawer>& drawers() {
    static std::map<const TypeInfo*, DisplayList::Drawer> map;
    return map;
}

void gather(GameObject* g, std::vector<const Renderer*>& out) {
    // Ends the walk for the whole subtree, not just this object.
    if (!g->activeInHierarchy())
        return;
    for (auto& c : g->components())
        if (c->is<Renderer>() && c->isActiveAndEnabled()) {
            // The is<Renderer>() test above makes this cast valid. The list keeps bare pointers,
            // so it must not outlive the scene objects.
            auto* r = static_cast<const Renderer*>(c.get());
            // The renderer's own alpha decides: at 0 a text's outline or a system's particles are
            // dropped as well.
            if (r->visible && r->color.a > 0)
                out.push_back(r);
        }
    for (size_t i = 0; i < g->childCount(); ++i)
        gather(g->child(i), out);
}

void drawShape(const ShapeRenderer& r, const CameraView& view, DisplayPainter& painter) {
    const Transform& t = r.transform();
    const Vec3 p = t.position();
    const Vec3 scale = t.lossyScale();
    // Pixels per world unit at this object's depth.
    const float unit = view.pixelsPerUnit * view.depthScale(p.z);
    // The offset is added along the world axes, neither scaled nor turned with the object.
    const Vec2 c = view.toScreen({p.x + r.offset.x, p.y + r.offset.y, p.z});
    const float w = r.size.x * std::abs(scale.x) * unit, h = r.size.y * std::abs(scale.y) * unit;
    // The width alone gives the diameter: size.x 2, scale 1.5 and 100 pixels per unit make a
    // radius of 150. Height and rotation play no part.
    if (r.shape == ShapeRenderer::Shape::Circle) {
        painter.fillCircle(c, w / 2, r.color);
        return;
    }
    const float angle = t.eulerAngles().z * kDegToRad;
    if (std::abs(angle) < 1e-4f) {
        painter.fillRect({c.x - w / 2, c.y - h / 2, w, h}, r.color);
        return;
    }
    // Screen y grows downwards, so a counter-clockwise world turn is clockwise on screen.
    const float cs = std::cos(angle), sn = std::sin(angle);
    const Vec2 local[4] = {{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}};
    Vec2 pts[4];
    // With w = 40, h = 20 and a turn of 90 degrees, the corner (20, -10) lands at (-10, -20) from
    // the centre, so the top right becomes the top left.
    for (int i = 0; i < 4; ++i)
        pts[i] = {c.x + local[i].x * cs + local[i].y * sn, c.y - local[i].x * sn + local[i].y * cs};
    painter.fillPolygon(pts, 4, r.color);
}

void drawSprite(const SpriteRenderer& r, const CameraView& view, DisplayPainter& painter) {
    Vec2 corners[4];
    DisplayList::spriteCorners(r, view, corners);
    if (const SpriteAsset* sprite = DisplayList::resolveSprite(r.sprite)) {
        painter.drawSpriteQuad(sprite, corners, r.color);
        return;
    }
    // Exact comparison works here because spriteCorners uses a cosine of exactly 1 and a sine of
    // exactly 0 for an unturned sprite. A mirrored one passes too with its corners swapped, hence
    // the min and abs below.
    const bool upright = corners[0].y == corners[1].y && corners[0].x == corners[3].x;
    if (upright)
        painter.fillRect(
            {std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[3].y),
             std::abs(corners[1].x - corners[0].x), std::abs(corners[3].y - corners[0].y)},
            r.color);
    else
        painter.fillPolygon(corners, 4, r.color);
}

void drawText(const TextRenderer& r, const CameraView& view, DisplayPainter& painter) {
    if (r.text.empty())
        return;
    const Vec3 p = r.transform().position();
    const Vec3 scale = r.transform().lossyScale();
    const float unit = view.pixelsPerUnit * view.depthScale(p.z);
    // Rounds to the nearest pixel and stays at 1 or more, so tiny or distant text still asks for a
    // usable font size.
    const int px = std::max(1, static_cast<int>(r.height * std::abs(scale.y) * unit + 0.5f));
    Vec2 size = Font::measure(r.text, px, r.bold);
    // The estimate counts bytes, not characters: 5 bytes at 20 px give 60 by 20.
    if (size.x <= 0)  // no font at hand: an estimate keeps the text centred
        size = {0.6f * static_cast<float>(px * r.text.size()), static_cast<float>(px)};
    const Vec2 c = view.toScreen(p);
    const Vec2 topLeft{c.x - size.x / 2, c.y - size.y / 2};
    if (r.outline.a > 0) {
        // The outline is four shifted copies laid down before the text, which then covers their
        // middle. The shift grows with the font, 2 px at size 28, and stays at 1 px below size 14.
        const float o = std::max(1.0f, static_cast<float>(px) / 14);
        for (const Vec2 d : {Vec2{-o, 0}, Vec2{o, 0}, Vec2{0, -o}, Vec2{0, o}})
            painter.drawText(r.text, {topLeft.x + d.x, topLeft.y + d.y}, px, r.bold, r.outline);
    }
    painter.drawText(r.text, topLeft, px, r.bold, r.color);
}

// Depth is applied per particle, so one system can span near and far. Particles paint in stored
// order, without a depth sort, and size is a diameter.
void drawParticles(const ParticleSystem& ps, const CameraView& view, DisplayPainter& painter) {
    for (const ParticleSystem::Particle& q : ps.particles()) {
        if (q.color.a <= 0 || q.size <= 0)
            continue;
        const float unit = view.pixelsPerUnit * view.depthScale(q.position.z);
        painter.fillCircle(view.toScreen(q.position), q.size * unit / 2, q.color);
    }
}

// Merges lights by the larger value per channel, so they do not add up: (0.5, 0.2, 0.2) and (0.3,
// 0.6, 0.1) give (0.5, 0.6, 0.2). The first light replaces the caller's starting white, since a
// maximum against white could not darken anything; `any` carries that fact through the recursion.
void gatherLights(GameObject* g, Color& tint, bool& any) {
    if (!g->activeInHierarchy())
        return;
    for (Light* l : g->getComponents<Light>())
        if (l->isActiveAndEnabled() && l->lightType == Light::Type::Directional) {
            const Color c{l->color.r * l->intensity, l->color.g * l->intensity,
                          l->color.b * l->intensity, 1};
            tint =
                any ? Color{std::max(tint.r, c.r), std::max(tint.g, c.g), std::max(tint.b, c.b), 1}
                    : c;
            any = true;
        }
    for (size_t i = 0; i < g->childCount(); ++i)
        gatherLights(g->child(i), tint, any);
}

// Passes drawing on with every colour multiplied by the scene's light.
class LitPainter final : public DisplayPainter {
public:
    // Keeps a reference, so the inner painter must outlive this one.
    LitPainter(DisplayPainter& inner, Color light) : inner_(inner), light_(light) {}
    void fillRect(const Rect& r, Color c) override { inner_.fillRect(r, lit(c)); }
    void fillCircle(Vec2 center, float radius, Color c) override {
        inner_.fillCircle(center, radius, lit(c));
    }
    void fillPolygon(const Vec2* pts, int n, Color c) override {
        inner_.fillPolygon(pts, n, lit(c));
    }
    void drawSprite(const SpriteAsset* s, const Rect& r, Color c) override {
        inner_.drawSprite(s, r, lit(c));
    }
    // Forwarded rather than left to the base class, whose default would reduce a turned sprite to
    // a flat polygon even if the inner painter can turn pictures.
    void drawSpriteQuad(const SpriteAsset* s, const Vec2 corners[4], Color c) override {
        inner_.drawSpriteQuad(s, corners, lit(c));
    }
    void drawText(std::string_view t, Vec2 p, int px, bool bold, Color c) override {
        inner_.drawText(t, p, px, bold, lit(c));
    }
    void pushClip(const Rect& r) override { inner_.pushClip(r); }
    void popClip() override { inner_.popClip(); }

private:
    // An intensity above 1 brightens up to the cap: 0.8 under a light of 1.5 becomes 1, not 1.2.
    // Alpha passes through, so light does not change transparency.
    Color lit(Color c) const {
        return {std::min(1.0f, c.r * light_.r), std::min(1.0f, c.g * light_.g),
                std::min(1.0f, c.b * light_.b), c.a};
    }
    DisplayPainter& inner_;
    Color light_;
};

}  // namespace

void DisplayList::spriteCorners(const SpriteRenderer& r, const CameraView& view, Vec2 out[4]) {
    const Transform& t = r.transform();
    const Vec3 p = t.position();
    const Vec3 scale = t.lossyScale();
    const float unit = view.pixelsPerUnit * view.depthScale(p.z);
    const Vec2 c = view.toScreen(p);
    // In the object's own frame (world units, y up): the picture's corners around its offset,
    // mirrored by a flip or a negative scale, then scaled and turned with the object.
    const float sx = scale.x * (r.flipX ? -1.0f : 1.0f), sy = scale.y * (r.flipY ? -1.0f : 1.0f);
    const float hw = r.size.x / 2, hh = r.size.y / 2;
    const Vec2 local[4] = {{-hw, hh}, {hw, hh}, {hw, -hh}, {-hw, -hh}};
    const float angle = t.eulerAngles().z * kDegToRad;
    // Below the threshold the exact values 1 and 0 keep edges level, which the upright tests in
    // the drawing code depend on.
    const bool turned = std::abs(angle) >= 1e-4f;
    const float cs = turned ? std::cos(angle) : 1.0f, sn = turned ? std::sin(angle) : 0.0f;
    for (int i = 0; i < 4; ++i) {
        // The offset is not mirrored: a flipped part stays where it hangs.
        const float lx = local[i].x * sx + r.offset.x * scale.x;
        const float ly = local[i].y * sy + r.offset.y * scale.y;
        const float wx = lx * cs - ly * sn, wy = lx * sn + ly * cs;
        // Subtracting turns y-up into y-down. A 2 by 1 sprite with flipX, centred at (100, 100)
        // with 50 pixels per unit, puts corner 0 at (150, 75) and corner 1 at (50, 75): the order
        // follows the picture, not the screen.
        out[i] = {c.x + wx * unit, c.y - wy * unit};
    }
}

void DisplayList::setSpriteResolver(SpriteResolver resolver) {
    spriteResolver() = std::move(resolver);
}

// An empty name does not reach the resolver; it gives null, as does having no resolver.
const SpriteAsset* DisplayList::resolveSprite(const std::string& name) {
    return spriteResolver() && !name.empty() ? spriteResolver()(name) : nullptr;
}

void DisplayList::setDrawer(const TypeInfo& kind, Drawer drawer) {
    drawers()[&kind] = std::move(drawer);
}

// Climbs from the type itself to its bases and stops at the first entry, so a drawer for a derived
// kind wins over its base's.
const DisplayList::Drawer* DisplayList::drawerFor(const TypeInfo& kind) {
    for (const TypeInfo* t = &kind; t; t = t->base) {
        auto it = drawers().find(t);
        if (it != drawers().end())
            return &it->second;
    }
    return nullptr;
}

// Overwrites whatever these kinds had, so a custom drawer for one of them must be set after this
// call.
void DisplayList::registerBuiltInDrawers() {
    setDrawer<ShapeRenderer>(drawShape);
    setDrawer<SpriteRenderer>(drawSprite);
    setDrawer<ParticleSystem>(drawParticles);
    setDrawer<TextRenderer>(drawText);
}

std::vector<const Renderer*> DisplayList::collect(SceneManager& scenes) {
    std::vector<const Renderer*> out;
    for (Scene* s : scenes.loadedScenes())
        for (auto& root : s->roots())
            gather(root.get(), out);
    // Gathered last, so on a full tie the kept scene's renderers paint over those of the loaded
    // scenes.
    for (auto& root : scenes.keptScene()->roots())
        gather(root.get(), out);
    // Stability matters: full ties keep the order of the walk, parents before children. Depth
    // outranks sortingOrder, so within one queue z = 5 paints before z = 2 whatever their sorting
    // orders.
    std::stable_sort(out.begin(), out.end(), [](const Renderer* a, const Renderer* b) {
        if (a->renderQueue != b->renderQueue)
            return a->renderQueue < b->renderQueue;
        const float za = a->transform().position().z, zb = b->transform().position().z;
        if (za != zb)
            return za > zb;
        return a->sortingOrder < b->sortingOrder;
    });
    return out;
}

void DisplayList::drawWorld(SceneManager& scenes, const CameraView& view, DisplayPainter& painter) {
    Color light{1, 1, 1, 1};
    bool lit = false;
    for (Scene* s : scenes.loadedScenes())
        for (auto& root : s->roots())
            gatherLights(root.get(), light, lit);
    for (auto& root : scenes.keptScene()->roots())
        gatherLights(root.get(), light, lit);
    LitPainter litPainter(painter, light);
    // Without a directional light the scene keeps its own colours instead of going dark.
    DisplayPainter& target = lit ? static_cast<DisplayPainter&>(litPainter) : painter;
    for (const Renderer* r : collect(scenes))
        if (const Drawer* d = drawerFor(r->type()))
            (*d)(*r, view, target);
}

}  // namespace platform
