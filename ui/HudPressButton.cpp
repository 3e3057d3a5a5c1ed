/*
 * Turns press and release into messages offered to the element's own object first, then to each
 * parent until one accepts. Down and up are paired through the base's pressed flag, so a release
 * without a press sends nothing.
 */
#include "ui/HudPressButton.h"

#include <nlohmann/json.hpp>

#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"

namespace tobrin {
using namespace platform;

void HudPressButton::pointerDown(Vec2 point) {
    if (!isInteractable())
        return;
    UiSelectable::pointerDown(point);
    ++presses_;
    send(downMessage);
}

void HudPressButton::pointerUp(Vec2 point, bool inside) {
    // Read before the base call, which may clear the flag.
    const bool wasPressed = pressed_;
    UiSelectable::pointerUp(point, inside);
    if (wasPressed)
        send(upMessage);
}

void HudPressButton::onDisable() {
    const bool wasPressed = pressed_;
    UiSelectable::onDisable();
    if (wasPressed)
        send(upMessage);
}

void HudPressButton::send(const std::string& message) {
    if (message.empty())
        return;
    for (GameObject* g = gameObject(); g; g = g->parent())
        if (g->sendMessage(message))
            break;
}

void HudPressButton::load(const nlohmann::json& data) {
    UiSelectable::load(data);
    platform::Fields f(data);
    f.get("downMessage", downMessage);
    f.get("upMessage", upMessage);
}

}  // namespace tobrin
