/*
 * Turns the scene trees into an ordered series of paint calls. For each frame drawWorld has
 * collect gather and sort the visible renderers, then looks up a drawer for each by its type. The
 * drawers sit in one process-wide table that setDrawer fills, so kinds must be registered before
 * drawing; a renderer without a drawer is skipped silently.
 */
#include "platform/DisplayList.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/GameObject.h"
#include "platform/Renderer.h"
#include "platform/Scene.h"
#include "platform/ShapeRenderer.h"

namespace platform {
namespace {

std::map<const TypeInfo*, DisplayList::Drawer>& drawers() {
    // Built on first use, so registering works even during static initialisation.
    static std::map<const TypeInfo*, DisplayList::Drawer> map;
    return map;
}

void gather(GameObject* g, std::vector<const Renderer*>& out) {
    // An inactive object cuts off its whole subtree.
    if (!g->activeInHierarchy())
        return;
    for (auto& c : g->components())
        if (c->is<Renderer>() && c->isActiveAndEnabled()) {
            auto* r = static_cast<const Renderer*>(c.get());
            if (r->visible && r->color.a > 0)
                out.push_back(r);
        }
    // Parents come before their children, and this order decides ties in the sort.
    for (size_t i = 0; i < g->childCount(); ++i)
        gather(g->child(i), out);
}

void drawShape(const ShapeRenderer& r, const CameraView& view, DisplayPainter& painter) {
    const Transform& t = r.transform();
    const Vec3 p = t.position();
    const Vec3 scale = t.lossyScale();
    const float unit = view.pixelsPerUnit * view.depthScale(p.z);
    const Vec2 c = view.toScreen({p.x + r.offset.x, p.y + r.offset.y, p.z});
    // A mirrored object has a negative scale, but the painter needs positive sizes.
    const float w = r.size.x * std::abs(scale.x) * unit, h = r.size.y * std::abs(scale.y) * unit;
    if (r.shape == ShapeRenderer::Shape::Circle) {
        // Only the width counts, so unequal scaling does not make an ellipse.
        painter.fillCircle(c, w / 2, r.color);
        return;
    }
    const float angle = t.eulerAngles().z * kDegToRad;
    // About 0.006 degrees; below that the plain rectangle is used.
    if (std::abs(angle) < 1e-4f) {
        painter.fillRect({c.x - w / 2, c.y - h / 2, w, h}, r.color);
        return;
    }
    // Screen y grows downwards, so a counter-clockwise world turn is clockwise on screen.
    const float cs = std::cos(angle), sn = std::sin(angle);
    const Vec2 local[4] = {{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}};
    Vec2 pts[4];
    // At 90 degrees with w 4 and h 2, the top right corner (2, -1) lands at (-1, -2) from the
    // centre.
    for (int i = 0; i < 4; ++i)
        pts[i] = {c.x + local[i].x * cs + local[i].y * sn, c.y - local[i].x * sn + local[i].y * cs};
    painter.fillPolygon(pts, 4, r.color);
}

}  // namespace

void DisplayList::setDrawer(const TypeInfo& kind, Drawer drawer) {
    drawers()[&kind] = std::move(drawer);
}

const DisplayList::Drawer* DisplayList::drawerFor(const TypeInfo& kind) {
    // The kind itself is tried first, so its own drawer wins over one of a base.
    for (const TypeInfo* t = &kind; t; t = t->base) {
        auto it = drawers().find(t);
        if (it != drawers().end())
            return &it->second;
    }
    return nullptr;
}

void DisplayList::registerBuiltInDrawers() {
    setDrawer<ShapeRenderer>(drawShape);
}

std::vector<const Renderer*> DisplayList::collect(SceneManager& scenes) {
    std::vector<const Renderer*> out;
    for (Scene* s : scenes.loadedScenes())
        for (auto& root : s->roots())
            gather(root.get(), out);
    // Gathered last, so on equal keys the kept scene is drawn over the loaded ones.
    for (auto& root : scenes.keptScene()->roots())
        gather(root.get(), out);
    // Stability keeps the gathering order for renderers equal in all three keys.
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
    for (const Renderer* r : collect(scenes))
        if (const Drawer* d = drawerFor(r->type()))
            (*d)(*r, view, painter);
}

}  // namespace platform
