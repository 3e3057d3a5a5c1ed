#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"

namespace platform {

// Named shape weights (0 to 100) of the renderer on its object, such as a face pressed
// flat under a hat; the drawer blends the renderer's poses by them.
class BlendShapes : public Component {
public:
    PLATFORM_COMPONENT(BlendShapes, Component)

    size_t count() const { return names_.size(); }
    const std::string& name(size_t index) const;
    // Index of a shape, or -1.
    int index(std::string_view name) const;
    // Adds a shape (weight 0) unless it exists; returns its index.
    int addShape(std::string name);

    float weight(int index) const;
    float weight(std::string_view name) const { return weight(index(name)); }
    // Clamped to 0-100; an unknown shape logs a warning.
    void setWeight(int index, float weight);
    void setWeight(std::string_view name, float weight);

    void load(const nlohmann::json& data) override;
    static void registerType();

    static constexpr float kMaxWeight = 100.0f;

private:
    std::vector<std::string> names_;
    std::vector<float> weights_;
};

}  // namespace platform
