#pragma once
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/base/Math.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"

namespace tobrin {

// How a pet's rocket flies and what it does when it goes off; copied into every rocket.
struct ProjectileInfo {
    enum class Movement : int32_t { Direct = 0, Homing = 1, Parabola = 2 };
    enum class Attack : int32_t { Impact = 0, Explosion = 1 };

    Movement movement = Movement::Direct;
    float speed = 12;
    Attack attack = Attack::Impact;
    float homingSpeed = 0;
    platform::Ref<platform::GameObject> target;
    platform::Vec2 overlap{0.6f, 0.3f};  // the rocket's hit box
    platform::LayerMask detonationLayers = platform::LayerMask(0);
    platform::LayerMask attackableLayers = platform::LayerMask(0);
    float explosionRadius = 2;
    std::string explosionSound;

    void Set(const ProjectileInfo& other) { *this = other; }

    // The enumeration names, as the rocket's operations are named after them.
    static std::string Name(Movement m);
    static std::string Name(Attack a);
    // From content; unknown names keep the current value and log a warning.
    void Load(const nlohmann::json& data);
};

}  // namespace tobrin
