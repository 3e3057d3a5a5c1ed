/*
 * Reads a text component's settings from JSON after those of its base renderer, and registers the
 * component type under its name.
 */
#include "platform/render/TextRenderer.h"

#include "platform/core/Fields.h"
#include "platform/core/Template.h"

namespace platform {

void TextRenderer::load(const nlohmann::json& data) {
    Renderer::load(data);
    Fields f(data);
    f.get("text", text);
    f.get("height", height);
    f.get("bold", bold);
    f.getColor("outline", outline);
}

void TextRenderer::registerType() {
    ComponentRegistry::add<TextRenderer>("TextRenderer");
}

}  // namespace platform
