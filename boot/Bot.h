#pragma once
#include "platform/InputScript.h"

namespace tobrin {

// Plays like a careful player from what the runner can see: jumps holes and walls ahead,
// dashes zombies in reach, lets go of the jump once he is falling.
class Bot {
public:
    explicit Bot(platform::InputScript& keys) : keys_(keys) {}

    // Presses or releases the keys for this frame; call before the frame runs.
    void decide();

private:
    static constexpr float kLookAheadSeconds = 0.25f;
    static constexpr float kHoleProbeDepth = 3.0f;
    static constexpr int kMinHoldFrames = 6;
    static constexpr int kMaxHoldFrames = 30;
    static constexpr float kHoleAfterObstacle = 9.0f;
    platform::InputScript& keys_;
    bool holding_ = false;
    int heldFrames_ = 0;
};

}  // namespace tobrin
