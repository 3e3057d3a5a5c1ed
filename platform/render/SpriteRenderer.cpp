#include "platform/render/SpriteRenderer.h"

#include "platform/core/Template.h"
#include "platform/render/Animator.h"
#include "platform/render/BlendShapes.h"
#include "platform/render/Light.h"
#include "platform/render/ParticleSystem.h"

namespace platform {

void SpriteRenderer::load(const nlohmann::json& data) {
    Renderer::load(data);
    sprite = data.value("sprite", sprite);
    const Vec3 s = Templates::readVec3(data.value("size", nlohmann::json()), {size.x, size.y, 0});
    size = {s.x, s.y};
    const Vec3 o = Templates::readVec3(data.value("offset", nlohmann::json()), {});
    offset = {o.x, o.y};
    flipX = data.value("flipX", flipX);
    flipY = data.value("flipY", flipY);
}

void SpriteRenderer::registerType() {
    ComponentRegistry::add<SpriteRenderer>("SpriteRenderer");
}

void registerRenderDataTypes() {
    SpriteRenderer::registerType();
    ParticleSystem::registerType();
    Light::registerType();
    BlendShapes::registerType();
    Animator::registerType();
}

}  // namespace platform
