/*
 * Decides whether a control can be used and which tint it shows, and keeps the pressed flag that
 * the pointer hooks set and clear.
 */
#include "platform/ui/UiSelectable.h"

#include <nlohmann/json.hpp>

#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/Template.h"
#include "platform/ui/CanvasGroup.h"

namespace platform {

bool UiSelectable::isInteractable() const {
    if (!interactable || !isActiveAndEnabled())
        return false;
    // Starts at the control's own object and climbs to the root. One enabled group with
    // interactable off blocks the control, whatever the other groups say.
    for (const GameObject* g = gameObject(); g; g = g->parent())
        for (CanvasGroup* group : g->getComponents<CanvasGroup>())
            if (group->enabled() && !group->interactable)
                return false;
    return true;
}

Color UiSelectable::tint() const {
    // Tested before pressed_, so a control that is disabled during a touch shows the disabled
    // colour at once.
    if (!isInteractable())
        return disabledColor;
    return pressed_ ? pressedColor : normalColor;
}

void UiSelectable::pointerDown(Vec2) {
    pressed_ = true;
}

void UiSelectable::pointerDrag(Vec2, Vec2) {}

void UiSelectable::pointerUp(Vec2, bool) {
    pressed_ = false;
}

void UiSelectable::load(const nlohmann::json& data) {
    Component::load(data);
    // A base (of game controls too): the class it really is decides whether it is judged.
    Fields f = Fields::forBase(data);
    f.get("interactable", interactable);
    f.get("navigable", navigable);
    f.getColor("normalColor", normalColor);
    f.getColor("pressedColor", pressedColor);
    f.getColor("disabledColor", disabledColor);
}

}  // namespace platform
