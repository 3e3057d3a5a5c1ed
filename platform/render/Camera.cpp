/*
 * Maps between world units and screen pixels and tracks which camera is the main one. A camera
 * makes itself main when enabled, and view() packs its position and size into a CameraView that
 * does the arithmetic. A shared counter tells callers when to look up main() again.
 */
#include "platform/render/Camera.h"

#include <algorithm>

#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/Template.h"
#include "platform/render/Display.h"

namespace platform {
namespace {
Ref<Camera> g_main;
uint64_t g_changes = 0;  // cameras enabled, disabled or destroyed
constexpr float kDefaultOrthographicSize = 6.0f;
}  // namespace

// With parallax 0.1 a layer at z = 5 is drawn at 1 / 1.5, about 0.67 of its size. The floor of
// 0.25 also keeps the divisor above zero.
float CameraView::depthScale(float z) const {
    if (parallax <= 0)
        return 1.0f;
    // Layers in front of the plane grow, but never beyond a factor of 4.
    return 1.0f / std::max(0.25f, 1.0f + parallax * z);
}

Vec2 CameraView::toScreen(Vec3 world) const {
    const float s = pixelsPerUnit * depthScale(world.z);
    // Screen y grows downwards, hence the swapped sign. At 60 pixels per unit on 1280 x 720,
    // centred on the origin, the point (1, 1, 0) lands on (700, 300).
    return {(world.x - center.x) * s + screen.x / 2, screen.y / 2 - (world.y - center.y) * s};
}

Vec3 CameraView::toWorld(Vec2 pixel, float z) const {
    const float s = pixelsPerUnit * depthScale(z);
    return {(pixel.x - screen.x / 2) / s + center.x, (screen.y / 2 - pixel.y) / s + center.y, z};
}

Camera* Camera::main() {
    // Disabling leaves g_main set, so the state is checked on each call.
    return g_main.get() && g_main->isActiveAndEnabled() ? g_main.get() : nullptr;
}

CameraView Camera::view(Vec2 screen) const {
    CameraView v;
    v.screen = screen;
    const Vec3 p = transform().position();
    v.center = {p.x, p.y};
    // A size of 6 on 720 pixels gives 720 / 12 = 60. The floor prevents division by zero.
    v.pixelsPerUnit = screen.y / (2.0f * std::max(0.01f, orthographicSize));
    v.parallax = parallax;
    return v;
}

CameraView Camera::view() const {
    return view(Display::screenSize());
}

Vec2 Camera::halfExtents(Vec2 screen) const {
    const float h = orthographicSize;
    return {screen.y > 0 ? h * screen.x / screen.y : h, h};
}

CameraView Camera::defaultView(Vec2 screen) {
    CameraView v;
    v.screen = screen;
    v.pixelsPerUnit = screen.y / (2.0f * kDefaultOrthographicSize);
    return v;
}

// Destruction can raise the count more than once, so compare it only for equality.
uint64_t Camera::changeCount() {
    return g_changes;
}

Camera::~Camera() {
    ++g_changes;
}

void Camera::onEnable() {
    g_main = this;
    ++g_changes;
}

void Camera::onDisable() {
    ++g_changes;
}

void Camera::onDestroy() {
    ++g_changes;
}

void Camera::load(const nlohmann::json& data) {
    Component::load(data);
    Fields f(data);
    f.get("orthographicSize", orthographicSize);
    f.getColor("background", background);
    f.get("parallax", parallax);
}

void Camera::registerType() {
    ComponentRegistry::add<Camera>("Camera");
}

}  // namespace platform
