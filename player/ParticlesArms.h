#pragma once
#include <nlohmann/json.hpp>

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace tobrin {

// The ground arms' dust: the animation's event shows it, on the richer quality levels only.
// Template field: "Particles" (a path from the object).
class ParticlesArms : public platform::Component {
public:
    PLATFORM_COMPONENT(ParticlesArms, platform::Component)

    platform::Ref<platform::GameObject> Particles;

    void startParticles();

    void awake() override;
    void load(const nlohmann::json& data) override;
    static void registerType();

private:
    nlohmann::json pending_;
};

}  // namespace tobrin
