#pragma once
#include <string>
#include <vector>

#include "platform/base/Math.h"
#include "platform/core/GameObject.h"
#include "platform/render/Animator.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Renderer.h"

namespace tobrin {

// One form of the hero: the normal runner or a power-up's form, with its model, animation
// controllers, renderers and collider.
class Transformation {
public:
    std::string transformationName;
    platform::Ref<platform::GameObject> obj;
    platform::Ref<platform::GameObject> body;  // the skinnable body, when the form has one
    std::vector<platform::Ref<platform::Animator>> anim;
    std::vector<platform::Ref<platform::Renderer>> transformationBody;
    platform::Ref<platform::ParticleSystem> spawnEffect;
    platform::Ref<platform::GameObject> point;
    platform::Vec2 colliderOffset{0, 0.9f};
    platform::Vec2 colliderSize{0.8f, 1.8f};

    void Set(const Transformation& other) { *this = other; }
    void Deactivate() {
        if (platform::GameObject* o = obj.get())
            o->setActive(false);
    }
};

}  // namespace tobrin
