#include "platform/render/Light.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/base/Log.h"
#include "platform/core/Template.h"

namespace platform {

void Light::load(const nlohmann::json& data) {
    Component::load(data);
    const std::string type = data.value("lightType", std::string("directional"));
    if (type == "point")
        lightType = Type::Point;
    else if (type == "directional")
        lightType = Type::Directional;
    else
        Log::warning("light: unknown type \"" + type + "\", directional used");
    color = Templates::readColor(data.value("color", nlohmann::json()), color);
    intensity = std::max(0.0f, data.value("intensity", intensity));
    range = std::max(0.0f, data.value("range", range));
}

void Light::registerType() {
    ComponentRegistry::add<Light>("Light");
}

}  // namespace platform
