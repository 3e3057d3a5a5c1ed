/*
 * Answers the step, landing and take-off messages of a model with particles and sounds. awake
 * looks up the effects object and registers one handler per message. Each handler first checks
 * that a run is in progress, plays its clip if it has one, then passes the call on to the effects
 * object. A manager, runner or effects object that is absent is skipped, so the rest of the
 * handler still works.
 */
#include "player/ParticleCall.h"

#include <functional>

#include "audio/SoundManager.h"
#include "core/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Template.h"
#include "player/PlayerController.h"
#include "powerups/PowerUpManager.h"

namespace tobrin {

using namespace platform;

namespace {
bool inRun() {
    GameManager* gm = GameManager::instance.get();
    return gm && gm->inGame;
}
void sound(const std::string& clip, float volume, float pitchMargin) {
    if (SoundManager* s = SoundManager::instance.get())
        s->PlaySound(clip, volume, pitchMargin);
}
}  // namespace

// The climb does not stop at the first match: each BodyEffects found higher up replaces the one
// before.
void ParticleCall::awake() {
    // The model's root carries the effects: the outermost one above this object.
    for (GameObject* g = gameObject(); g; g = g->parent())
        if (BodyEffects* e = g->getComponent<BodyEffects>())
            effects = e;
    onMessage("PlayStepParticle", std::function<void()>([this] { PlayStepParticle(); }));
    onMessage("PlayLandParticle", std::function<void()>([this] { PlayLandParticle(); }));
    onMessage("PlayJumpParticle", std::function<void()>([this] { PlayJumpParticle(); }));
}

void ParticleCall::PlayStepParticle() {
    if (!inRun())
        return;
    if (BodyEffects* e = effects.get())
        e->PlayStepParticle();
}

void ParticleCall::PlayLandParticle() {
    if (!inRun())
        return;
    if (PlayerController* p = PlayerController::instance.get())
        sound(p->landSound, p->landVolume, 0.1f);
    if (BodyEffects* e = effects.get())
        e->PlayLandParticle();
}

void ParticleCall::PlayJumpParticle() {
    if (!inRun())
        return;
    PowerUpManager* pm = PowerUpManager::instance.get();
    PlayerController* p = PlayerController::instance.get();
    // With the power-up active but no runner, the clip still plays, at volume 0.5. With neither,
    // there is no sound, yet the particles below still play.
    if (pm && pm->IsPowerUpActive("T Rex"))
        sound(tRexJumpSound, p ? p->tRexJumpVolume : 0.5f, 0.2f);
    else if (p)
        sound(p->jumpSound, p->jumpVolume, 0.2f);
    if (BodyEffects* e = effects.get())
        e->PlayJumpParticle();
}

void ParticleCall::registerType() {
    ComponentRegistry::add<ParticleCall>("ParticleCall");
}

}  // namespace tobrin
