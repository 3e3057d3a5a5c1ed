#pragma once
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/render/ParticleSystem.h"

namespace tobrin {

// On a character's root: the dust of its steps, take-offs and landings, and the step sound.
// Template fields: "stepParticles", "jumpParticles", "landParticles" (paths from the root),
// "stepSound" (a clip name), "stepVolume".
class BodyEffects : public platform::Component {
public:
    PLATFORM_COMPONENT(BodyEffects, platform::Component)

    platform::Ref<platform::ParticleSystem> stepParticles, jumpParticles, landParticles;
    std::string stepSound;
    float stepVolume = 0.5f;

    void PlayStepParticle();
    void PlayJumpParticle();
    void PlayLandParticle();

    void awake() override;
    void load(const nlohmann::json& data) override;
    static void registerType();

private:
    nlohmann::json pending_;
};

}  // namespace tobrin
