/*
 * Keeps named weights in two parallel lists, where a shape's index is its place in both. Shapes
 * are only ever appended, so an index stays valid for the component's life. Setting by name
 * resolves the index and goes through the setter by index, which does the clamping.
 */
#include "platform/render/BlendShapes.h"

#include <nlohmann/json.hpp>

#include "platform/base/Log.h"
#include "platform/base/Math.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/Template.h"

namespace platform {

const std::string& BlendShapes::name(size_t index) const {
    // Static because the function returns a reference, which must outlive the call.
    static const std::string none;
    return index < names_.size() ? names_[index] : none;
}

int BlendShapes::index(std::string_view name) const {
    for (size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == name)
            return static_cast<int>(i);
    return -1;
}

int BlendShapes::addShape(std::string name) {
    // An existing shape keeps its weight, so loading or adding the same name again does not reset
    // it.
    if (int i = index(name); i >= 0)
        return i;
    names_.push_back(std::move(name));
    // Must grow together with names_, or the indices of the two lists would no longer match.
    weights_.push_back(0);
    return static_cast<int>(names_.size()) - 1;
}

float BlendShapes::weight(int index) const {
    return index >= 0 && index < static_cast<int>(weights_.size()) ? weights_[index] : 0.0f;
}

void BlendShapes::setWeight(int index, float weight) {
    if (index < 0 || index >= static_cast<int>(weights_.size())) {
        Log::warning("blend shapes on " + (gameObject() ? gameObject()->name() : std::string("?")) +
                     ": no shape " + std::to_string(index));
        return;
    }
    weights_[index] = clamp(weight, 0, kMaxWeight);
}

void BlendShapes::setWeight(std::string_view name, float weight) {
    const int i = index(name);
    if (i < 0) {
        Log::warning("blend shapes on " + (gameObject() ? gameObject()->name() : std::string("?")) +
                     ": no shape \"" + std::string(name) + "\"");
        return;
    }
    setWeight(i, weight);
}

// Content form: "shapes": ["HatPress", ...] or { "HatPress": 0, ... }.
void BlendShapes::load(const nlohmann::json& data) {
    Component::load(data);
    Fields f(data);
    const nlohmann::json& shapes = f.raw("shapes");
    if (shapes.is_array()) {
        for (const auto& n : shapes)
            if (n.is_string())
                addShape(n.get<std::string>());
    } else if (shapes.is_object()) {
        // JSON objects iterate in key order, so new shapes get their indices alphabetically, not
        // as written. A weight of 150 ends as 100, and a value that is no number leaves the weight
        // as it was.
        for (auto& [n, w] : shapes.items()) {
            const int i = addShape(n);
            if (w.is_number())
                setWeight(i, w.get<float>());
        }
    }
}

void BlendShapes::registerType() {
    ComponentRegistry::add<BlendShapes>("BlendShapes");
}

}  // namespace platform
