#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/Animator.h"

namespace tobrin {

class PlayerController;

// Common base of the special zombies a block places at its special spawn points: the shared
// references and sounds, and the life events start, frame step and kill, which it hands on by
// name ("Start_Special", "Update_Special", "Kill_Special") to every component of its object.
class ZombieSpecial : public platform::Component {
public:
    PLATFORM_COMPONENT(ZombieSpecial, platform::Component)

    // The kinds, numbered as the blocks and the save data name them.
    enum class SpecialType : int32_t {
        Bomb = 0,
        McFly = 1,
        Rocket = 2,
        Poppins = 3,
        Bat = 4,
        Fish = 5
    };

    // Its kind (the engine's component `type()` takes the plain name).
    SpecialType specialType = SpecialType::Bomb;
    platform::Ref<platform::Animator> anim;
    platform::Ref<platform::GameObject> impactTransform;
    std::string bounce = "ZombieBounce";  // stomp sound
    std::string hitGround = "ZombieHitGround";
    bool dead = false;
    bool ground = false;  // landed on the block floor
    std::vector<platform::Ref<platform::Collider2D>> colls;
    platform::Ref<platform::Rigidbody2D> rb;
    platform::Ref<platform::AudioSource> source;

    void load(const nlohmann::json& data) override;
    void awake() override;
    void start() override;
    void update() override;

    // The special zombies in the scene, active and enabled, in the order they came alive.
    static std::vector<ZombieSpecial*> inScene();

    // Kills it (pets, projectiles, the runner's block and revive clearing).
    void Kill();
    // Disables every one of its own colliders.
    void RemoveColls();
    // Shows the word `word` 2 units towards the camera from the impact point, as a child of
    // the zombie when `parent` is true.
    platform::GameObject* InstanceImpactSprite(const std::string& word, bool parent);
    static std::string GetOnomatopeya() { return "WHACK"; }
    // Whether `target` stands within the stomp angle of its up direction.
    bool CanBounce(const platform::Transform& target) const;

    static void registerType();

    static constexpr float kBounceAngle = 45;  // degrees from its up direction
    // The layers by their names in the project's table; the numbers serve where it is absent.
    static constexpr int kRunnerLayer = 8;
    static constexpr int kBlockFloorLayer = 10;
    static constexpr int kOtherGroundLayer = 11;
    static int RunnerLayer();
    static int BlockFloorLayer();
    static int OtherGroundLayer();
    static constexpr float kDeadVolume = 0.6f;
    static constexpr float kPitchMargin = 0.1f;

protected:
    // The runner when `other` is his own collider on the runner's layer, else nullptr.
    static PlayerController* runnerOf(const platform::Collider2D* other);
    static bool isGround(const platform::Collider2D* other);
    static PlayerController* runner();
    void Play(const std::string& clip, float volume = 1) const;
    void PlayDeadSound(float volume) const;
    void SetTrigger(const std::string& name) const;
    // Sets its body's simulation, when it has a body.
    void Simulate(bool on) const;
    void SetVelocity(platform::Vec2 v) const;

private:
    nlohmann::json pending_;
};

using SpecialType = ZombieSpecial::SpecialType;

}  // namespace tobrin
