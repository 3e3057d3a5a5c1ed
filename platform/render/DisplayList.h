#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/base/TypeInfo.h"
#include "platform/render/Camera.h"
#include "platform/render/DisplayPainter.h"

namespace platform {

class Renderer;
class SpriteAsset;
class SpriteRenderer;
class SceneManager;

// The world's drawing for one frame: gathers the visible renderers of every loaded scene in
// drawing order and hands each to the drawer registered for its kind. New renderer kinds
// (sprites, particles, lights) plug in with setDrawer; nothing else changes.
class DisplayList {
public:
    using Drawer = std::function<void(const Renderer&, const CameraView&, DisplayPainter&)>;

    // Registers the drawer of a renderer kind; a kind without its own drawer uses its
    // nearest base's.
    static void setDrawer(const TypeInfo& kind, Drawer drawer);
    template <class T>
    static void setDrawer(std::function<void(const T&, const CameraView&, DisplayPainter&)> fn) {
        setDrawer(T::staticType(), [fn](const Renderer& r, const CameraView& v, DisplayPainter& p) {
            fn(static_cast<const T&>(r), v, p);
        });
    }
    static const Drawer* drawerFor(const TypeInfo& kind);
    // The built-in drawers: shapes, sprites, particles. Called by the window; safe to repeat.
    static void registerBuiltInDrawers();
    // Finds the picture of a sprite name (the game looks in its loaded bundles). Without one,
    // or when it finds nothing, a sprite draws as a box in its colour.
    using SpriteResolver = std::function<const SpriteAsset*(const std::string& name)>;
    static void setSpriteResolver(SpriteResolver resolver);
    static const SpriteAsset* resolveSprite(const std::string& name);
    // Where a sprite renderer's picture corners (top-left, top-right, bottom-right,
    // bottom-left of the picture) land on screen: `size` around the object plus `offset`, both
    // scaled and turned with it, mirrored by flipX/flipY or a negative scale.
    static void spriteCorners(const SpriteRenderer& r, const CameraView& view, Vec2 out[4]);

    // Visible renderers in drawing order: render queue, then farthest first (bigger z),
    // then sorting order, then scene order.
    static std::vector<const Renderer*> collect(SceneManager& scenes);
    // Draws every collected renderer that has a drawer, lit by the scene's directional lights.
    static void drawWorld(SceneManager& scenes, const CameraView& view, DisplayPainter& painter);
};

}  // namespace platform
