/*
 * Plays the dust and sound of a character's steps, jumps and landings. The particle paths wait in
 * pending_ from load until awake resolves them against this object. Each play method skips an
 * effect it does not have, so a call before awake or on a body without dust does no harm.
 */
#include "player/BodyEffects.h"

#include <nlohmann/json.hpp>

#include "audio/SoundManager.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/Template.h"

namespace tobrin {

using namespace platform;

namespace {
void play(ParticleSystem* p) {
    if (p)
        p->play();
}
}  // namespace

void BodyEffects::PlayStepParticle() {
    play(stepParticles.get());
    // The sound does not depend on the dust: a body without step particles is still heard,
    // provided a clip name is set and a sound manager exists.
    if (SoundManager* s = SoundManager::instance.get(); s && !stepSound.empty())
        s->PlaySound(stepSound, stepVolume, 0.1f);
}

void BodyEffects::PlayJumpParticle() {
    play(jumpParticles.get());
}

// The T-Rex's landing shakes no camera here: the shake draws from the run's generator, and
// landings seen only where pictures are drawn must not change a run.
void BodyEffects::PlayLandParticle() {
    play(landParticles.get());
}

void BodyEffects::awake() {
    // A found object without a particle system gives null, the same as no object.
    auto find = [this](const char* key) -> ParticleSystem* {
        GameObject* g = Templates::findReference(pending_, key, gameObject(), "body effects");
        return g ? g->getComponent<ParticleSystem>() : nullptr;
    };
    if (pending_.is_object()) {
        stepParticles = find("stepParticles");
        jumpParticles = find("jumpParticles");
        landParticles = find("landParticles");
    }
    pending_ = nullptr;
}

void BodyEffects::load(const nlohmann::json& data) {
    Component::load(data);
    Fields f(data);
    f.get("stepSound", stepSound);
    f.get("stepVolume", stepVolume);
    pending_ = nlohmann::json::object();
    for (const char* key : {"stepParticles", "jumpParticles", "landParticles"})
        if (f.has(key))
            pending_[key] = f.raw(key);
}

void BodyEffects::registerType() {
    ComponentRegistry::add<BodyEffects>("BodyEffects");
}

}  // namespace tobrin
