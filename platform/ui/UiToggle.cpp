/*
 * Keeps an on/off state in step with its check mark and tells its listeners of changes. A touch
 * lifted inside flips it through setIsOn, then offers `message` to each parent in turn until one
 * handles it.
 */
#include "platform/ui/UiToggle.h"

#include <any>

#include <nlohmann/json.hpp>

#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"

namespace platform {

void UiToggle::setIsOn(bool on, bool notify) {
    const bool changed = on != isOn_;
    isOn_ = on;
    refresh();
    if (changed && notify) {
        // Iterates over a copy, so a handler can register another without invalidating the loop.
        const auto handlers = handlers_;
        for (const auto& h : handlers)
            h(isOn_);
    }
}

void UiToggle::refresh() {
    if (!gameObject())
        return;
    if (GameObject* mark = gameObject()->findChild(checkMark))
        mark->setActive(isOn_);
}

void UiToggle::pointerUp(Vec2 point, bool inside) {
    // Read before the base call, which may reset it.
    const bool wasPressed = pressed_;
    UiSelectable::pointerUp(point, inside);
    if (wasPressed && inside && isInteractable()) {
        setIsOn(!isOn_);
        if (!message.empty())
            for (GameObject* g = gameObject(); g; g = g->parent())
                if (g->sendMessage(message, std::any(isOn_)))
                    break;
    }
}

void UiToggle::load(const nlohmann::json& data) {
    UiSelectable::load(data);
    Fields f(data);
    f.get("checkMark", checkMark);
    f.get("message", message);
    f.get("isOn", isOn_);
}

}  // namespace platform
