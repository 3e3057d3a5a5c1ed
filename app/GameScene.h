#pragma once

namespace tobrin {

// The game's scenes and component types, registered once at start.
class GameScene {
public:
    static constexpr const char* kName = "GameScene";
    // Every component type the game's templates may name.
    static void registerComponentTypes();
    // The "GameScene" scene: built from the "scene" bundle's "GameScene" template, with the
    // project's layers and animation controllers from the same bundle.
    static void registerScene();
};

}  // namespace tobrin
