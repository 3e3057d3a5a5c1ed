/*
 * Reads a shape's kind, size and offset from template data after the base renderer's own fields,
 * and registers the component under its name.
 */
#include "platform/render/ShapeRenderer.h"

#include "platform/core/Fields.h"
#include "platform/core/Template.h"

namespace platform {

void ShapeRenderer::load(const nlohmann::json& data) {
    Renderer::load(data);
    Fields f(data);
    f.getEnum("shape", shape, {{"circle", Shape::Circle}, {"box", Shape::Box}});
    f.getVec2("size", size);
    f.getVec2("offset", offset);
}

void ShapeRenderer::registerType() {
    ComponentRegistry::add<ShapeRenderer>("ShapeRenderer");
}

}  // namespace platform
