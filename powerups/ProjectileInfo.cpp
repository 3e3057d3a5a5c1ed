/*
 * Reads a rocket's settings from JSON and gives the enumeration values their names. Load works as
 * an overlay: a key that is absent leaves the current value. The names serve both for parsing
 * content and for building the rocket's messages, so changing one affects both.
 */
#include "powerups/ProjectileInfo.h"

#include <nlohmann/json.hpp>

#include "platform/base/Log.h"
#include "platform/core/Template.h"

namespace tobrin {
using namespace platform;

namespace {

// Accepts the exact name or the integer value, so "Homing" and 1 both give Homing. Anything else,
// such as 7 or "homing", returns false and leaves `out` untouched.
template <class E>
bool parse(const nlohmann::json& v, std::initializer_list<E> values, E& out) {
    for (E e : values)
        if ((v.is_string() && v.get<std::string>() == ProjectileInfo::Name(e)) ||
            (v.is_number_integer() && v.get<int32_t>() == static_cast<int32_t>(e))) {
            out = e;
            return true;
        }
    return false;
}

}  // namespace

std::string ProjectileInfo::Name(Movement m) {
    switch (m) {
        case Movement::Direct:
            return "Direct";
        case Movement::Homing:
            return "Homing";
        case Movement::Parabola:
            return "Parabola";
    }
    // Reached only by a value outside the enumeration.
    return "Direct";
}

std::string ProjectileInfo::Name(Attack a) {
    return a == Attack::Explosion ? "Explosion" : "Impact";
}

void ProjectileInfo::Load(const nlohmann::json& d) {
    if (!d.is_object())
        return;
    if (d.contains("movement") &&
        !parse(d["movement"], {Movement::Direct, Movement::Homing, Movement::Parabola}, movement))
        Log::warning("projectile: unknown movement " + d["movement"].dump());
    if (d.contains("attack") && !parse(d["attack"], {Attack::Impact, Attack::Explosion}, attack))
        Log::warning("projectile: unknown attack " + d["attack"].dump());
    // value() falls back only when the key is absent; a present value of an unconvertible type,
    // null included, throws.
    speed = d.value("speed", speed);
    homingSpeed = d.value("homingSpeed", homingSpeed);
    if (d.contains("overlap")) {
        // Read as three components with the current box as fallback; z is dropped.
        const Vec3 s = Templates::readVec3(d["overlap"], {overlap.x, overlap.y, 0});
        overlap = {s.x, s.y};
    }
    if (d.contains("detonationLayers"))
        detonationLayers = LayerMask::fromJson(d["detonationLayers"], detonationLayers);
    if (d.contains("attackableLayers"))
        attackableLayers = LayerMask::fromJson(d["attackableLayers"], attackableLayers);
    explosionRadius = d.value("explosionRadius", explosionRadius);
    explosionSound = d.value("explosionSound", explosionSound);
}

}  // namespace tobrin
