/*
 * Reads the group's fade and its two switches from JSON after the settings of the base component.
 */
#include "platform/ui/CanvasGroup.h"

#include <nlohmann/json.hpp>

#include "platform/core/Fields.h"

namespace platform {

void CanvasGroup::load(const nlohmann::json& data) {
    Component::load(data);
    Fields f(data);
    f.get("alpha", alpha);
    f.get("interactable", interactable);
    f.get("blocksTouches", blocksTouches);
}

}  // namespace platform
