#pragma once
#include <string>

#include "platform/render/Renderer.h"

namespace platform {

// A line of text standing in the world, centred on its object; its height is in world units,
// so it scales with the camera like any other world object.
class TextRenderer : public Renderer {
public:
    PLATFORM_COMPONENT(TextRenderer, Renderer)

    std::string text;
    float height = 1;  // world units of the letters' height
    bool bold = true;
    Color outline{0, 0, 0, 0};  // drawn behind the letters when not transparent

    void load(const nlohmann::json& data) override;
    static void registerType();
};

}  // namespace platform
