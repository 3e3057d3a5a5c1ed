#include "platform/render/Renderer.h"

#include "platform/core/Fields.h"
#include "platform/core/Template.h"

namespace platform {

void Renderer::load(const nlohmann::json& data) {
    Component::load(data);
    // A base: the renderer it really is decides whether the component is judged.
    Fields f = Fields::forBase(data);
    f.getColor("color", color);
    f.get("visible", visible);
    f.get("material", materialName);
    f.get("renderQueue", renderQueue);
    f.get("sortingOrder", sortingOrder);
}

}  // namespace platform
