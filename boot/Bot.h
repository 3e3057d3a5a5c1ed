#pragma once
#include <vector>

#include "platform/InputScript.h"
#include "platform/Math.h"

namespace platform {
class Collider2D;
}

namespace tobrin {

// Plays like a careful player from what the runner can see: jumps holes and walls ahead,
// dashes zombies in reach, jumps for power-up items overhead, lets go of the jump once he
// is falling.
class Bot {
public:
    explicit Bot(platform::InputScript& keys) : keys_(keys) {}

    // Presses or releases the keys for this frame; call before the frame runs.
    void decide();

private:
    bool itemAbove(platform::Vec3 p, float ahead);
    bool holeWithin(platform::Vec3 p, float ahead, float speed);

    static constexpr float kItemLow = 1.2f;  // heights above the feet a jump collects
    static constexpr float kItemHigh = 4.5f;
    static constexpr float kJumpAirTime = 1.0f;  // seconds a full jump keeps him up
    static constexpr float kLookAheadSeconds = 0.25f;
    static constexpr float kHoleProbeDepth = 3.0f;
    static constexpr int kMinHoldFrames = 6;
    static constexpr int kMaxHoldFrames = 30;
    static constexpr float kHoleAfterObstacle = 9.0f;
    platform::InputScript& keys_;
    bool holding_ = false;
    int heldFrames_ = 0;
    std::vector<platform::Collider2D*> found_;
};

}  // namespace tobrin
