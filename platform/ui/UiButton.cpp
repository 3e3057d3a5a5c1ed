/*
 * Turns a press into a click: the count goes up, then the handlers run, then the message climbs
 * from the button's own object until one object handles it.
 */
#include "platform/ui/UiButton.h"

#include <nlohmann/json.hpp>

#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"

namespace platform {

void UiButton::click() {
    if (!isInteractable())
        return;
    ++clicks_;
    // Handlers may change the list (a menu closing itself): run a copy.
    const auto handlers = handlers_;
    for (const auto& h : handlers)
        h();
    if (!message.empty())
        for (GameObject* g = gameObject(); g; g = g->parent())
            if (g->sendMessage(message))
                break;
}

void UiButton::pointerUp(Vec2 point, bool inside) {
    // Read before the base call, which clears pressed_; read after it, no touch would ever click.
    const bool wasPressed = pressed_;
    UiSelectable::pointerUp(point, inside);
    if (wasPressed && inside)
        click();
}

void UiButton::load(const nlohmann::json& data) {
    UiSelectable::load(data);
    Fields f(data);
    f.get("message", message);
    f.get("cancel", cancel);
}

}  // namespace platform
