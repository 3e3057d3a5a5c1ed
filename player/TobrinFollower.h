#pragma once
#include "platform/Animator.h"
#include "platform/Component.h"

namespace tobrin {

// A follower of the runner (pets, the friend companion). For now only what the run and the
// dead zone touch; following arrives with the followers.
class TobrinFollower : public platform::Component {
public:
    PLATFORM_COMPONENT(TobrinFollower, platform::Component)

    float velocityV = 0;
    float maxVelocityH = 0;
    int respawns = 0;

    void Respawn() { ++respawns; }
};

}  // namespace tobrin
