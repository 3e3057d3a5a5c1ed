#pragma once
#include <functional>
#include <vector>

#include "platform/Camera.h"
#include "platform/DisplayPainter.h"
#include "platform/TypeInfo.h"

namespace platform {

class Renderer;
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
    // The built-in drawers (shapes). Called once by the window; safe to call again.
    static void registerBuiltInDrawers();

    // Visible renderers in drawing order: render queue, then farthest first (bigger z),
    // then sorting order, then scene order.
    static std::vector<const Renderer*> collect(SceneManager& scenes);
    // Draws every collected renderer that has a drawer.
    static void drawWorld(SceneManager& scenes, const CameraView& view, DisplayPainter& painter);
};

}  // namespace platform
