#pragma once
#include "core/FrameTrace.h"
#include "platform/Component.h"

namespace tobrin {

// A zombie of a block. For now only its per-frame hook from the run; walking, hits and kills
// arrive with the zombies.
class Zombie : public platform::Component {
public:
    PLATFORM_COMPONENT(Zombie, platform::Component)

    int updates = 0;
    bool killed = false;
    void Kill() { killed = true; }
    void Zombie_Update() {
        FrameTrace::note("Zombie.Zombie_Update");
        ++updates;
    }
};

}  // namespace tobrin
