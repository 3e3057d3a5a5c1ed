#include "platform/render/Renderer.h"

#include "platform/core/Template.h"

namespace platform {

void Renderer::load(const nlohmann::json& data) {
    Component::load(data);
    color = Templates::readColor(data.value("color", nlohmann::json()), color);
    visible = data.value("visible", visible);
    materialName = data.value("material", materialName);
    renderQueue = data.value("renderQueue", renderQueue);
    sortingOrder = data.value("sortingOrder", sortingOrder);
}

}  // namespace platform
