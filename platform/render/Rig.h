#pragma once
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/Component.h"

namespace platform {

// A character made of parts: poses the form's part objects from the pose the animator's states
// name (docs/art.md). Posing happens only where pictures are drawn.
class Rig : public Component {
public:
    PLATFORM_COMPONENT(Rig, Component)

    std::string poses;  // the pose text asset of the form's bundle

    void load(const nlohmann::json& data) override;
    static void registerType();
};

}  // namespace platform
