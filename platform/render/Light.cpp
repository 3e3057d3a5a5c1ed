/*
 * Reads a light's type, colour, intensity and range from JSON and registers the component under
 * the name "Light".
 */
#include "platform/render/Light.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/base/Log.h"
#include "platform/core/Fields.h"
#include "platform/core/Template.h"

namespace platform {

void Light::load(const nlohmann::json& data) {
    Component::load(data);
    Fields f(data);
    if (!f.getEnum("lightType", lightType,
                   {{"point", Type::Point}, {"directional", Type::Directional}}))
        Log::warning("light: unknown type \"" + f.raw("lightType").get<std::string>() +
                     "\", directional used");
    f.getColor("color", color);
    f.get("intensity", intensity);
    // Clamped after reading, so an authored -2 becomes 0 and the light goes dark instead of
    // subtracting colour.
    intensity = std::max(0.0f, intensity);
    f.get("range", range);
    range = std::max(0.0f, range);
}

void Light::registerType() {
    ComponentRegistry::add<Light>("Light");
}

}  // namespace platform
