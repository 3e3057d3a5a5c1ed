#pragma once
#include "platform/render/Renderer.h"

namespace platform {

// A flat coloured box or circle drawn at its object's position; depth (z) orders drawing.
class ShapeRenderer : public Renderer {
public:
    PLATFORM_COMPONENT(ShapeRenderer, Renderer)
    enum class Shape { Box, Circle };

    Shape shape = Shape::Box;
    Vec2 size{1, 1};  // width and height; a circle uses width as its diameter
    Vec2 offset{0, 0};

    void load(const nlohmann::json& data) override;
    static void registerType();
};

}  // namespace platform
