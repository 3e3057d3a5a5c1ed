/*
 * Holds the layer names and which pairs of layers collide, in one table shared by the whole
 * program, and builds masks in which bit n stands for layer n. load() applies settings through
 * setName() and setCollision() on top of what the table already holds, so call reset() first to
 * start from the defaults. Setting a collision or resetting raises the version, by which a holder
 * of copied masks can tell they may be stale; renaming a layer does not.
 */
#include "platform/core/Layers.h"

#include <array>

#include <nlohmann/json.hpp>

#include "platform/base/Log.h"

namespace platform {
namespace {

struct LayerTable {
    std::array<std::string, Layers::kCount> names;
    std::array<uint32_t, Layers::kCount> matrix;
    uint32_t version = 0;

    LayerTable() { clear(); }
    void clear() {
        names.fill(std::string());
        names[0] = "Default";
        matrix.fill(0xffffffffu);
        // Counts on instead of restarting, so a reset also shows up as a change.
        ++version;
    }
};

LayerTable& table() {
    static LayerTable t;
    return t;
}

bool inRange(int layer) {
    return layer >= 0 && layer < Layers::kCount;
}

// A layer given as a number or a name; -1 when neither.
int readLayer(const nlohmann::json& v) {
    if (v.is_number_integer()) {
        const int layer = v.get<int>();
        return inRange(layer) ? layer : -1;
    }
    if (v.is_string())
        return Layers::nameToLayer(v.get<std::string>());
    return -1;
}

}  // namespace

LayerMask LayerMask::of(std::initializer_list<int> layers) {
    LayerMask m;
    for (int l : layers) {
        if (inRange(l))
            m.bits |= 1u << l;
        else
            Log::warning("layer mask: layer out of range 0-31: " + std::to_string(l));
    }
    return m;
}

LayerMask LayerMask::named(std::initializer_list<std::string_view> names) {
    LayerMask m;
    for (std::string_view n : names) {
        const int l = Layers::nameToLayer(n);
        if (l < 0)
            Log::warning("layer mask: no layer named \"" + std::string(n) + "\"");
        else
            m.bits |= 1u << l;
    }
    return m;
}

// A number is taken as the bits themselves, an array as a list of layers: 5 selects layers 0 and
// 2, while [5] selects layer 5 alone. -1 sets all 32 bits. An array never yields the fallback,
// even when empty or full of unknown layers.
LayerMask LayerMask::fromJson(const nlohmann::json& value, LayerMask fallback) {
    if (value.is_number_unsigned() || value.is_number_integer())
        return LayerMask(static_cast<uint32_t>(value.get<int64_t>()));
    if (!value.is_array())
        return fallback;
    LayerMask m;
    for (const auto& v : value) {
        const int l = readLayer(v);
        if (l < 0)
            Log::warning("layer mask: unknown layer " + v.dump());
        else
            m.bits |= 1u << l;
    }
    return m;
}

const std::string& Layers::name(int layer) {
    static const std::string none;
    return inRange(layer) ? table().names[layer] : none;
}

void Layers::setName(int layer, std::string name) {
    if (!inRange(layer)) {
        Log::warning("layer name: layer out of range 0-31: " + std::to_string(layer));
        return;
    }
    table().names[layer] = std::move(name);
}

int Layers::nameToLayer(std::string_view name) {
    // Unnamed layers hold an empty string, so without this check an empty name would match the
    // first of them.
    if (name.empty())
        return -1;
    for (int i = 0; i < kCount; ++i)
        if (table().names[i] == name)
            return i;
    return -1;
}

int Layers::nameToLayer(std::string_view name, int fallback) {
    const int named = nameToLayer(name);
    return named >= 0 ? named : fallback;
}

bool Layers::collides(int a, int b) {
    return inRange(a) && inRange(b) && ((table().matrix[a] >> b) & 1u) != 0;
}

void Layers::setCollision(int a, int b, bool collide) {
    if (!inRange(a) || !inRange(b)) {
        Log::warning("collision matrix: layer out of range 0-31");
        return;
    }
    // Both rows are written to keep the matrix symmetric: for layers 1 and 3, bit 3 of row 1 and
    // bit 1 of row 3 change together. collides() and collisionMask() read one row and rely on
    // this.
    LayerTable& t = table();
    if (collide) {
        t.matrix[a] |= 1u << b;
        t.matrix[b] |= 1u << a;
    } else {
        t.matrix[a] &= ~(1u << b);
        t.matrix[b] &= ~(1u << a);
    }
    ++t.version;
}

LayerMask Layers::collisionMask(int a) {
    return inRange(a) ? LayerMask(table().matrix[a]) : LayerMask();
}

uint32_t Layers::version() {
    return table().version;
}

void Layers::load(const nlohmann::json& data) {
    if (!data.is_object()) {
        Log::error("layers: settings are not an object");
        return;
    }
    // Names come before the pairs, so that "ignore" can refer to layers named in the same
    // settings.
    if (auto it = data.find("names"); it != data.end() && it->is_object()) {
        for (auto& [key, value] : it->items()) {
            if (!value.is_string())
                continue;
            try {
                setName(std::stoi(key), value.get<std::string>());
            } catch (const std::exception&) {
                Log::warning("layers: \"" + key + "\" is not a layer number");
            }
        }
    }
    if (auto it = data.find("ignore"); it != data.end() && it->is_array()) {
        for (const auto& pair : *it) {
            // Anything but a two-element array becomes -1 and is skipped below with a warning, and
            // the remaining pairs still apply.
            const int a = pair.is_array() && pair.size() == 2 ? readLayer(pair[0]) : -1;
            const int b = pair.is_array() && pair.size() == 2 ? readLayer(pair[1]) : -1;
            if (a < 0 || b < 0) {
                Log::warning("layers: ignored pair is not two known layers: " + pair.dump());
                continue;
            }
            setCollision(a, b, false);
        }
    }
}

void Layers::reset() {
    table().clear();
}

}  // namespace platform
