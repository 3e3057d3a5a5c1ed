#pragma once
#include <string>

#include "platform/render/Renderer.h"

namespace platform {

// A picture from a sprite sheet, by name, drawn `size` units large around its object
// (plus `offset`), tinted by `color`; an Animator may change `sprite` every frame.
class SpriteRenderer : public Renderer {
public:
    PLATFORM_COMPONENT(SpriteRenderer, Renderer)

    std::string sprite;
    Vec2 size{1, 1};
    Vec2 offset{0, 0};
    bool flipX = false;
    bool flipY = false;

    void load(const nlohmann::json& data) override;
    static void registerType();
};

// Registers the drawn and animated components for templates: SpriteRenderer, ParticleSystem,
// Light, BlendShapes and Animator.
void registerRenderDataTypes();

}  // namespace platform
