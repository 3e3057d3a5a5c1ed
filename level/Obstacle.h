#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Renderer.h"

namespace tobrin {

// A breakable obstacle of a block: broken once by the runner, the horde or a revive, it
// throws its debris, plays its break effect and sound and fades out. Its own collider is the
// trigger the destroyer forms and the horde break it through; its `solid` part is what holds
// up a runner who does not jump it.
class Obstacle : public platform::Component {
public:
    PLATFORM_COMPONENT(Obstacle, platform::Component)

    std::vector<platform::Ref<platform::Renderer>> renderers;
    platform::Ref<platform::Rigidbody2D> rb;
    platform::Ref<platform::ParticleSystem> effect;
    // The part that stops a runner: on while the obstacle stands and no destroyer form is
    // active (those break it instead of hitting it), off once it is broken.
    platform::Ref<platform::Collider2D> solid;
    bool dontShake = false;
    bool removeRend = false;
    std::vector<platform::Ref<platform::ParticleSystem>> removeEffects;
    platform::Ref<platform::GameObject> onomatopeyaPoint;
    float soundEffectVolume = 0.5f;
    std::string soundEffect;
    std::vector<std::string> soundEffectList;
    std::string hitEvent;  // message sent to the obstacle's object at the end of a hit
    bool tutorialObstacle = false;
    bool surpassed = false;
    bool endDeltaTime = false;
    float pauseValue = 1;
    float distance = 0;

    // What the last hit did, for the run's checks.
    int impacts = 0;
    bool heard = false;
    std::string lastSound;

    void load(const nlohmann::json& data) override;
    void awake() override;
    void update() override;
    void fixedUpdate() override;

    // Breaks the obstacle once, while the run is in progress.
    void Impact();
    // Authoring aid: adds the debris body's renderer to `renderers`.
    void Get();
    bool Impacted() const { return impacted; }
    float Rotation() const { return rotation; }
    platform::Collider2D* Collider() const { return col.get(); }
    platform::Routine RemoveTransparancy();

    static void registerType();

    static constexpr float kFadeRate = 1.25f;
    static constexpr float kSpinDecay = 200;

private:
    void TutorialSlowMotion();
    void UpdateSolid();

    nlohmann::json pending_;
    platform::Ref<platform::Collider2D> col;
    bool impacted = false;
    float rotation = 0;
};

}  // namespace tobrin
