#pragma once
#include "platform/Component.h"

namespace tobrin {

// One placed block of the level. For now it only counts the contents it was asked to place;
// coins, zombies and hazards arrive with the block contents.
class Block : public platform::Component {
public:
    PLATFORM_COMPONENT(Block, platform::Component)

    int coinCalls = 0;
    int zombieCalls = 0;

    void GenerateCoins(float x) {
        (void)x;
        ++coinCalls;
    }
    void GenerateZombies(float x) {
        (void)x;
        ++zombieCalls;
    }
    static void registerType();
};

}  // namespace tobrin
