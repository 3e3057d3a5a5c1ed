/*
 * Turns the scenes into one flat list of interface elements, bottom first, and both draws and
 * hit-tests from it. nodes() collects the canvases, sorts them and walks each branch, handing
 * clip, alpha and touch flags down to the children. drawAll reads that list forwards and hitTest
 * backwards, so what is drawn last is touched first. Layout is in canvas units with y up; toScreen
 * also flips y for the painter, while toCanvas only scales.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Template.h"
#include "platform/render/Display.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/UiGraphic.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiScrollView.h"
#include "platform/ui/UiSelectable.h"
#include "platform/ui/UiSystem.h"

namespace platform {
namespace {

// The search stops at the first enabled canvas on each branch, because visit() walks everything
// below it, nested canvases included; going on would list those elements twice.
void findCanvases(GameObject* g, std::vector<Canvas*>& out) {
    if (!g->activeInHierarchy())
        return;
    if (Canvas* c = g->getComponent<Canvas>(); c && c->isActiveAndEnabled()) {
        out.push_back(c);
        return;
    }
    for (size_t i = 0; i < g->childCount(); ++i)
        findCanvases(g->child(i), out);
}

// Clip, alpha and flags are passed by value, so a change made here reaches the descendants but not
// the siblings. Two nested groups with alpha 0.5 give 0.25.
void visit(GameObject* g, Canvas* canvas, Rect clip, float alpha, bool blocks, bool interactable,
           std::vector<UiNode>& out) {
    if (!g->activeInHierarchy())
        return;
    for (CanvasGroup* group : g->getComponents<CanvasGroup>()) {
        if (!group->enabled())
            continue;
        alpha *= group->alpha;
        blocks = blocks && group->blocksTouches;
        interactable = interactable && group->interactable;
    }
    // Pushed after this object's groups are applied, so they count for the object itself, but
    // before its scroll view narrows the clip, which holds for the children only.
    out.push_back({g, canvas, clip, alpha, blocks, interactable});
    if (UiScrollView* view = g->getComponent<UiScrollView>(); view && view->isActiveAndEnabled())
        if (UiRect* r = g->getComponent<UiRect>())
            clip = clip.intersect(r->rect());
    for (size_t i = 0; i < g->childCount(); ++i)
        visit(g->child(i), canvas, clip, alpha, blocks, interactable, out);
}

}  // namespace

float Canvas::scaleFactor(Vec2 screen) const {
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0)
        return 1.0f;
    if (screen.x <= 0 || screen.y <= 0)
        return 1.0f;
    if (scaleMode == ScaleMode::Expand)
        return std::min(screen.x / referenceResolution.x, screen.y / referenceResolution.y);
    // Blends the width and height ratios in log space, so that 0.5 favours neither.
    const float lw = std::log2(screen.x / referenceResolution.x);
    // A 2560x720 screen against a 1280x720 reference gives lw 1 and lh 0; at 0.5 the factor is
    // 2^0.5, about 1.41, where a plain average would give 1.5.
    const float lh = std::log2(screen.y / referenceResolution.y);
    const float m = clamp(matchWidthOrHeight, 0, 1);
    return std::exp2(lw + (lh - lw) * m);
}

float Canvas::scaleFactor() const {
    return scaleFactor(Display::screenSize());
}

// On 1920x1200 with Expand and a 1280x720 reference the factor is 1.5, so the canvas measures
// 1280x800 units.
Rect Canvas::rect() const {
    const Vec2 screen = Display::screenSize();
    const float s = scaleFactor(screen);
    return {0, 0, screen.x / s, screen.y / s};
}

Rect Canvas::toScreen(const Rect& r) const {
    const Vec2 screen = Display::screenSize();
    const float s = scaleFactor(screen);
    // The y of r is its bottom edge, the result's y is the top edge: on a screen 720 pixels high
    // at factor 1, y 20 with height 100 gives 600.
    return {r.x * s, screen.y - (r.y + r.h) * s, r.w * s, r.h * s};
}

Vec2 Canvas::toCanvas(Vec2 p) const {
    const float s = scaleFactor();
    return {p.x / s, p.y / s};
}

std::vector<UiNode> Canvas::nodes(SceneManager& scenes) {
    std::vector<Canvas*> canvases;
    for (Scene* s : scenes.loadedScenes())
        for (auto& root : s->roots())
            findCanvases(root.get(), canvases);
    for (auto& root : scenes.keptScene()->roots())
        findCanvases(root.get(), canvases);
    // Stable, so canvases with equal sorting order stay as they were found, those of the kept
    // scene last and therefore on top.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    std::vector<UiNode> out;
    for (Canvas* c : canvases)
        visit(c->gameObject(), c, c->rect(), 1.0f, true, true, out);
    return out;
}

UiHit Canvas::hitTest(SceneManager& scenes, Vec2 screenPoint) {
    const std::vector<UiNode> all = nodes(scenes);
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (!it->blocks)
            continue;
        bool target = false;
        for (UiGraphic* g : it->object->getComponents<UiGraphic>())
            if (g->isActiveAndEnabled() && g->raycastTarget) {
                const Vec2 p = it->canvas->toCanvas(screenPoint);
                target = g->rect().contains(p) && it->clip.contains(p);
                if (target)
                    break;
            }
        if (!target)
            continue;
        UiHit hit{it->object, nullptr};
        // Climbs to the nearest active selectable, at most up to the canvas. One that is not
        // interactable ends the climb too, leaving control null, so the press does not go to a
        // control further out.
        for (GameObject* g = it->object; g; g = g->parent()) {
            UiSelectable* s = g->getComponent<UiSelectable>();
            if (s && s->isActiveAndEnabled()) {
                if (s->isInteractable())
                    hit.control = s;
                break;
            }
            if (g == it->canvas->gameObject())
                break;
        }
        return hit;
    }
    return {};
}

void Canvas::drawAll(SceneManager& scenes, DisplayPainter& painter) {
    // The selection is drawn over its canvas, once the whole canvas is drawn.
    UiSelectable* selected = UiSystem::selectionShown() ? UiSystem::selected() : nullptr;
    Canvas* selectedCanvas =
        selected ? selected->gameObject()->getComponentInParent<Canvas>() : nullptr;
    bool inSelectedCanvas = false;
    // Clearing selectedCanvas makes this run once. The nodes of a canvas follow each other in the
    // list, so the first node of another canvas shows that the selected one is complete.
    auto outline = [&] {
        if (const UiRect* r = selected->gameObject()->getComponent<UiRect>())
            painter.selectionOutline(selectedCanvas->toScreen(r->rect()),
                                     selectedCanvas->scaleFactor());
        selectedCanvas = nullptr;
    };
    for (const UiNode& n : nodes(scenes)) {
        if (selectedCanvas) {
            if (n.canvas == selectedCanvas)
                inSelectedCanvas = true;
            else if (inSelectedCanvas)
                outline();
        }
        const std::vector<UiGraphic*> graphics = n.object->getComponents<UiGraphic>();
        if (graphics.empty() || n.alpha <= 0)
            continue;
        // The clip starts out as the canvas rectangle, so equality means that no scroll view has
        // narrowed it and the painter needs no clip.
        const bool clipped = !(n.clip == n.canvas->rect());
        if (clipped)
            painter.pushClip(n.canvas->toScreen(n.clip));
        const UiDrawContext ctx{painter, *n.canvas, n.alpha};
        for (UiGraphic* g : graphics)
            if (g->isActiveAndEnabled())
                g->draw(ctx);
        if (clipped)
            painter.popClip();
    }
    // When the selected canvas is the topmost, no later node triggers the outline inside the loop.
    if (selectedCanvas && inSelectedCanvas)
        outline();
}

void Canvas::load(const nlohmann::json& data) {
    Component::load(data);
    Fields f(data);
    f.get("sortingOrder", sortingOrder);
    f.getVec2("referenceResolution", referenceResolution);
    f.get("matchWidthOrHeight", matchWidthOrHeight);
    f.getEnum(
        "scaleMode", scaleMode,
        {{"expand", ScaleMode::Expand}, {"matchWidthOrHeight", ScaleMode::MatchWidthOrHeight}});
}

}  // namespace platform
