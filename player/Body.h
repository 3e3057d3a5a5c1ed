#pragma once
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/Component.h"

namespace tobrin {

// A character model that wears skins and hats: shows the chosen skin's pictures on its parts
// and puts the chosen hat on its head (docs/art.md).
class Body : public platform::Component {
public:
    PLATFORM_COMPONENT(Body, platform::Component)

    std::string activeSkin, activeHat;

    void load(const nlohmann::json& data) override;
    static void registerType();
};

}  // namespace tobrin
