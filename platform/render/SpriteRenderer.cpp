/*
 * Fills a sprite renderer from template data, the base renderer's fields first, then the picture
 * name, size, offset and flips. It also gathers the registration of render components in one
 * function, which covers Rig as well as the sprite, particle, light, blend shape and animator
 * types.
 */
#include "platform/render/SpriteRenderer.h"

#include "platform/core/Fields.h"
#include "platform/core/Template.h"
#include "platform/render/Animator.h"
#include "platform/render/BlendShapes.h"
#include "platform/render/Light.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Rig.h"

namespace platform {

void SpriteRenderer::load(const nlohmann::json& data) {
    Renderer::load(data);
    Fields f(data);
    f.get("sprite", sprite);
    f.getVec2("size", size);
    f.getVec2("offset", offset);
    f.get("flipX", flipX);
    f.get("flipY", flipY);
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
    Rig::registerType();
}

}  // namespace platform
