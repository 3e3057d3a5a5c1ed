#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace platform {

// A set of the 32 object layers, as the physics queries and contacts take it.
struct LayerMask {
    uint32_t bits;

    constexpr LayerMask() : bits(0) {}
    constexpr explicit LayerMask(uint32_t b) : bits(b) {}
    static constexpr LayerMask all() { return LayerMask(0xffffffffu); }
    static LayerMask of(std::initializer_list<int> layers);
    // Layers by name; an unknown name logs a warning and adds nothing.
    static LayerMask named(std::initializer_list<std::string_view> names);
    // From content: a number (the bits), or a list of layer numbers and names.
    static LayerMask fromJson(const nlohmann::json& value, LayerMask fallback = {});

    constexpr bool contains(int layer) const {
        return layer >= 0 && layer < 32 && ((bits >> layer) & 1u) != 0;
    }
    constexpr bool operator==(const LayerMask&) const = default;
};

// The project's layer names and its collision matrix: which pairs of layers make contact
// (solid collisions and trigger entries alike). Every pair collides until told otherwise.
class Layers {
public:
    static constexpr int kCount = 32;

    static const std::string& name(int layer);
    static void setName(int layer, std::string name);
    // The layer of that name, or -1.
    static int nameToLayer(std::string_view name);
    // The layer of that name, or `fallback` where the table does not name it (a test that never
    // loads the project's table).
    static int nameToLayer(std::string_view name, int fallback);

    static bool collides(int a, int b);
    static void setCollision(int a, int b, bool collide);
    // The layers that layer `a` makes contact with.
    static LayerMask collisionMask(int a);
    // Grows with every change of the matrix, so that the physics world can refilter.
    static uint32_t version();

    // Content form: { "names": { "8": "Player", ... }, "ignore": [[8, 10], ["Player", 18]] }.
    static void load(const nlohmann::json& data);
    // Back to the defaults: layer 0 "Default", no other names, every pair colliding.
    static void reset();
};

}  // namespace platform
