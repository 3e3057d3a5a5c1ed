#pragma once
#include <vector>

#include "core/FrameTrace.h"
#include "platform/Component.h"

namespace tobrin {

// A zombie of a block. For now only its per-frame hook from the run and its death flag;
// walking, hits and kills arrive with the zombies.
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

    // The zombies in the scene, active and enabled, in the order they came alive: the run's
    // frame step calls each one without searching the scene.
    static const std::vector<Zombie*>& inScene() { return live(); }
    void onEnable() override { live().push_back(this); }
    void onDisable() override { std::erase(live(), this); }

private:
    static std::vector<Zombie*>& live() {
        static std::vector<Zombie*> zombies;
        return zombies;
    }
};

}  // namespace tobrin
