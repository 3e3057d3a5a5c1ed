#pragma once
#include <cstdint>

#include "platform/base/Math.h"
#include "platform/core/Component.h"

namespace platform {

// How the world maps onto a screen for one frame: the camera's centre, pixels per unit and
// the parallax of far layers. Screen pixels have y growing downwards.
struct CameraView {
    Vec2 screen{1280, 720};
    Vec2 center{0, 0};
    float pixelsPerUnit = 60.0f;
    float parallax = 0.0f;

    // 1 on the z = 0 plane, smaller for farther layers when parallax is on.
    float depthScale(float z) const;
    Vec2 toScreen(Vec3 world) const;
    // The world point under a screen pixel on the plane at depth z.
    Vec3 toWorld(Vec2 pixel, float z = 0) const;
};

// The view onto the world: centred on its object, `orthographicSize` units from the centre
// to the top edge of the screen. Far layers may drift slower (parallax) to give depth.
class Camera : public Component {
public:
    PLATFORM_COMPONENT(Camera, Component)

    float orthographicSize = 6.0f;
    Color background{0.53f, 0.76f, 0.92f, 1};
    // Per unit of depth behind z = 0, how much smaller and slower a layer looks (0: flat).
    float parallax = 0.0f;

    // The most recently enabled camera, or nullptr.
    static Camera* main();

    // The framing on a screen of that size (the display's when not given).
    CameraView view(Vec2 screen) const;
    CameraView view() const;
    // Half the visible width and height at depth 0, in world units.
    Vec2 halfExtents(Vec2 screen) const;
    Vec2 worldToScreenPoint(Vec3 world) const { return view().toScreen(world); }
    Vec3 screenToWorldPoint(Vec2 pixel, float z = 0) const { return view().toWorld(pixel, z); }
    // Framing used when there is no camera.
    static CameraView defaultView(Vec2 screen);

    // Changes whenever a camera is enabled, disabled or destroyed, so that what was worked out
    // from main() may be kept while it stays the same.
    static uint64_t changeCount();

    ~Camera() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void load(const nlohmann::json& data) override;
    static void registerType();
};

}  // namespace platform
