#pragma once
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Engine.h"
#include "platform/io/Bundle.h"
#include "platform/io/Files.h"
#include "platform/physics/PhysicsWorld.h"

namespace tobrin {

// Brings the game up inside an engine: the physics world, the long-lived managers of
// "Persistent" (kept across scene changes), then the game scene; or, in a player's window
// (`title`), the intro cutscene, whose end opens the title screen that signs the player in.
class GameBoot {
public:
    GameBoot(platform::Engine& engine, platform::BundleStore& bundles, bool title = false);
    ~GameBoot();

    // What the run did, for the headless summary.
    void printSummary(std::FILE* out) const;

    // Makes `folder` (the default folder when empty) the data folder and holds it while the
    // returned lock lives, opens the log `logFile` there, then removes the temporary files a
    // killed program left. Nothing (and `error` says why) when another running program holds
    // it: two programs writing one player's files would lose progress. When the hold cannot
    // be taken for another reason the game still plays, with a warning.
    static std::optional<platform::FolderLock> OpenDataFolder(const std::string& folder,
                                                              const std::string& logFile,
                                                              std::string& error);

private:
    platform::Engine& engine_;
    std::unique_ptr<platform::PhysicsWorld> physics_;
};

}  // namespace tobrin
