/*
 * Remembers the camera enabled last for the whole process and reads camera settings from JSON.
 */
#include "platform/Camera.h"

#include "platform/Template.h"

namespace platform {
namespace {
Ref<Camera> g_main;
}

// Once that camera is disabled the answer is nullptr; an earlier one does not take over until it
// is enabled again.
Camera* Camera::main() { return g_main.get() && g_main->isActiveAndEnabled() ? g_main.get() : nullptr; }

void Camera::onEnable() { g_main = this; }

void Camera::load(const nlohmann::json& data) {
    Component::load(data);
    orthographicSize = data.value("orthographicSize", orthographicSize);
    background = Templates::readColor(data.value("background", nlohmann::json()), background);
}

void Camera::registerType() { ComponentRegistry::add<Camera>("Camera"); }

}  // namespace platform
