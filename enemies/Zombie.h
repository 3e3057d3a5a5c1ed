#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Routine.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/Animator.h"
#include "platform/render/Renderer.h"

namespace tobrin {

// One look of the zombie template.
struct ZombieName {
    std::string name;
    platform::Ref<platform::Renderer> rend;
    void Set(const ZombieName& temp) { *this = temp; }
};

// An ordinary zombie of a block. Some start walking at the runner when he comes close; one
// that touches him always dies: stomped it bounces him up, dashed into it flies away, and any
// other touch slows him down unless a destroyer form is on.
class Zombie : public platform::Component {
public:
    PLATFORM_COMPONENT(Zombie, platform::Component)

    std::vector<ZombieName> zombiesInPrefab;
    bool drawGizmos = false;
    bool canDetectGround = true;
    bool grounded = false;
    platform::Ref<platform::GameObject> groundCheck;
    platform::LayerMask groundCheckLayer = platform::LayerMask(0);
    platform::Vec2 sizeGroundCheck{1, 0.02f};
    bool fronted = false;
    platform::Ref<platform::GameObject> frontCheck;
    platform::LayerMask frontCheckLayer = platform::LayerMask(0);
    platform::Vec2 sizeFrontCheck{0.02f, 2};
    float velocityV = 0;
    float speed = -2;
    bool beenKilled = false;
    bool beenImpulsed = false;
    float playerVelocityReduction = 0.3f;
    float maxAngleToKill = 90;
    float killImpulse = 10;
    platform::Ref<platform::GameObject> impactTransform;
    std::string bounce = "ZombieBounce";
    float rbX = 0;

    void load(const nlohmann::json& data) override;
    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

    // The zombies in the scene, active and enabled, in the order they came alive: the run's
    // frame step calls each one without searching the scene.
    static std::vector<Zombie*> inScene();

    void Zombie_Update();
    void ImpactPlayer(platform::Collider2D* collider);
    void Kill();
    // Thrown by a blast at `x`: away from it, up and out of play.
    void Impulse(float x);
    // Thrown forward by a dash.
    void PushImpulse();
    platform::GameObject* InstanceImpactSprite(const std::string& word);
    static std::string GetOnomatopeya() { return "WHACK"; }

    const std::string& ZombieNameInUse() const { return zombieName; }
    bool Walker() const { return walker; }
    bool TypeChecked() const { return typeCheck; }

    static void registerType();

    static constexpr float kWalkDecisionRange = 8;
    static constexpr float kVelocityVLimit = 20;
    static constexpr float kFallAngle = 80;   // degrees a dead zombie lies tipped back
    static constexpr float kFallSpeed = 480;  // degrees per second

private:
    void ApplyGravity();
    void SetCollidersEnabled(bool on);
    platform::Routine StartDelay();
    platform::Routine PushImpulseRoutine();

    void FallOver();

    nlohmann::json pending_;
    platform::Ref<platform::GameObject> model_;  // the looks' parent, tipped over when dead
    float tilt_ = 0;
    ZombieName tempZombie;
    std::string zombieName;
    bool prevGrounded = false;
    bool walker = false;
    bool typeCheck = false;
    platform::Ref<platform::Rigidbody2D> rb2D;
    platform::Ref<platform::Animator> anim;
    std::vector<platform::Ref<platform::BoxCollider2D>> boxCollider2d;
};

}  // namespace tobrin
