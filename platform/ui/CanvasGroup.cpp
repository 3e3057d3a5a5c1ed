#include "platform/ui/CanvasGroup.h"

#include <nlohmann/json.hpp>

namespace platform {

void CanvasGroup::load(const nlohmann::json& data) {
    Component::load(data);
    alpha = data.value("alpha", alpha);
    interactable = data.value("interactable", interactable);
    blocksTouches = data.value("blocksTouches", blocksTouches);
}

}  // namespace platform
