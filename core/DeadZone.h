#pragma once
#include "platform/core/Component.h"
#include "platform/core/Routine.h"
#include "platform/physics/Collider2D.h"

namespace tobrin {

class TobrinFollower;

// The trigger under the level: kills a runner who falls out of it and brings back a
// follower that falls.
class DeadZone : public platform::Component {
public:
    PLATFORM_COMPONENT(DeadZone, platform::Component)

    float limitY = -3.2f;
    bool dontKill = false;

    void awake() override;
    void update() override;
    void load(const nlohmann::json& data) override;
    void OnTriggerEnter2D(platform::Collider2D* other);
    platform::Routine RespawnFollower(platform::Ref<TobrinFollower> follower);

    static constexpr float kRespawnDelay = 0.5f;  // seconds of real time
};

}  // namespace tobrin
