#include "platform/render/TextRenderer.h"

#include "platform/core/Template.h"

namespace platform {

void TextRenderer::load(const nlohmann::json& data) {
    Renderer::load(data);
    text = data.value("text", text);
    height = data.value("height", height);
    bold = data.value("bold", bold);
    if (data.contains("outline"))
        outline = Templates::readColor(data["outline"], outline);
}

void TextRenderer::registerType() {
    ComponentRegistry::add<TextRenderer>("TextRenderer");
}

}  // namespace platform
