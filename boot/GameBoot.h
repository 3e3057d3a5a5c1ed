#pragma once
#include <cstdio>
#include <memory>

#include "platform/Bundle.h"
#include "platform/Engine.h"
#include "platform/PhysicsWorld.h"

namespace tobrin {

// Brings the game up inside an engine: the physics world, the long-lived managers of
// "Persistent" (kept across scene changes), then the game scene.
class GameBoot {
public:
    GameBoot(platform::Engine& engine, platform::BundleStore& bundles);
    ~GameBoot();

    // What the run did, for the headless summary.
    void printSummary(std::FILE* out) const;

private:
    platform::Engine& engine_;
    std::unique_ptr<platform::PhysicsWorld> physics_;
};

}  // namespace tobrin
