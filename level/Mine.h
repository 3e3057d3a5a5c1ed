#pragma once
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/render/Renderer.h"

namespace tobrin {

// A mine of a block: blinks while idle, and once something comes within its detection
// circle it blows after a short delay, throwing up and slowing whatever its blast reaches.
class Mine : public platform::Component {
public:
    PLATFORM_COMPONENT(Mine, platform::Component)

    float detectionRange = 2;
    float explosionRange = 1.5f;
    platform::Vec2 detectionOffset{0, 0.5f};
    float minExplosionDelay = 0.1f;
    float hurtForceX1 = -6.5f;
    float hurtForceX2 = 6.5f;
    float hurtForceY = 15;
    platform::LayerMask detonationLayer = platform::LayerMask(0);
    platform::LayerMask hurtLayer = platform::LayerMask(0);
    platform::Ref<platform::GameObject> effect;
    platform::Ref<platform::GameObject> body;
    platform::Ref<platform::Renderer> rend;  // its colour stands for the second material slot
    platform::Color explosionMaterial{1, 0.55f, 0.1f, 1};
    platform::Color originalMat{0.85f, 0.1f, 0.1f, 1};
    platform::Color idleMat{0.3f, 0.05f, 0.05f, 1};

    int hurts = 0;  // blast frames that reached the runner

    void load(const nlohmann::json& data) override;
    void awake() override;
    // The mines in the scene, active and enabled, in the order they came alive.
    static std::vector<Mine*> inScene();
    void update() override;

    void CallDetonate();
    // Blows the mine: counted once, the blast hurts for a tenth of a second.
    platform::Routine Detonate();
    platform::Routine IdleBlink();
    bool Detonated() const { return detonated; }
    int Forward() const { return forward; }
    // The push a hurt runner takes along x.
    float Push() const { return forward == 0 ? hurtForceX1 : hurtForceX2; }

    static void registerType();

    static constexpr float kBlinkPeriod = 0.4f;  // seconds of real time
    static constexpr float kBlastWindow = 0.1f;  // seconds of game time
    static constexpr int kDamageVoiceChance = 76;

private:
    platform::Vec2 center() const;
    void Hurt();

    nlohmann::json pending_;
    bool detonated = false;
    int forward = 0;
};

}  // namespace tobrin
