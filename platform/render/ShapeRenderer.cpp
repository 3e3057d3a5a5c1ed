#include "platform/render/ShapeRenderer.h"

#include "platform/core/Template.h"

namespace platform {

void ShapeRenderer::load(const nlohmann::json& data) {
    Renderer::load(data);
    if (data.value("shape", std::string("box")) == "circle")
        shape = Shape::Circle;
    Vec3 s = Templates::readVec3(data.value("size", nlohmann::json()), {size.x, size.y, 0});
    size = {s.x, s.y};
    Vec3 o = Templates::readVec3(data.value("offset", nlohmann::json()), {});
    offset = {o.x, o.y};
}

void ShapeRenderer::registerType() {
    ComponentRegistry::add<ShapeRenderer>("ShapeRenderer");
}

}  // namespace platform
