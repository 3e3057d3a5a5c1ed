#pragma once
#include <vector>

#include "platform/base/Math.h"
#include "platform/core/Layers.h"
#include "platform/input/InputScript.h"

namespace platform {
class Collider2D;
}

namespace tobrin {

class Mine;
class PlayerController;

// Plays like a careful player from what the runner can see: runs on while the way ahead is
// clear, and when a hole, a solid obstacle, a wall or a mine comes up it tries the jumps it
// can make (long, middle, short) on a quick model of the runner's flight and takes the one
// that lands on clear ground, at the last frame at which one still does. Dashes zombies in
// reach, jumps for power-up items overhead, lets go of the jump at the chosen frame.
class Bot {
public:
    explicit Bot(platform::InputScript& keys) : keys_(keys) {}

    // Presses or releases the keys for this frame; call before the frame runs.
    void decide();

private:
    // Where a path ends: landed on ground, hit something, fell, or still going.
    enum class Outcome { Clear, Landed, Blocked, Fell };
    struct Flight {
        Outcome outcome = Outcome::Clear;
        float x = 0;    // where it ended
        int steps = 0;  // model steps taken
    };
    // The runner's path from (x, y) when he jumps holding `hold` frames (0: runs on without
    // jumping), followed for at most `steps` model steps.
    Flight fly(const PlayerController& r, platform::Vec2 from, int hold, int steps);
    bool bodyBlocked(platform::Vec2 feet);
    bool onGround(const PlayerController& r, platform::Vec2 feet);
    bool nearMine(platform::Vec2 feet) const;
    bool trampolineAt(platform::Vec2 feet);
    // The throw of a living zombie under his feet, or 0.
    float zombieUnder(platform::Vec2 feet);
    // The first jump (by hold, longest first) from `from` that lands on firm ground, or -1.
    int safeJump(const PlayerController& r, platform::Vec2 from);
    void gatherMines(platform::Vec3 p);
    bool itemAbove(platform::Vec3 p, float ahead);
    void hoverboard(const PlayerController& r);

    static constexpr float kItemLow = 1.2f;  // heights above the feet a jump collects
    static constexpr float kItemHigh = 4.5f;
    static constexpr int kStepFrames = 2;    // frames per model step
    static constexpr int kDangerSteps = 24;  // how far ahead running on is checked
    static constexpr int kFlightSteps = 45;  // longest flight followed
    static constexpr float kMineMargin = 0.25f;
    static constexpr float kFallDepth = 2.5f;        // below the take-off: fallen into a hole
    static constexpr int kHolds[] = {30, 14, 9, 6};  // frames the jump key is held
    static constexpr float kHoleProbeDepth = 3.0f;
    static constexpr int kMaxBounces = 3;
    static constexpr float kBoardLookSeconds = 1.2f;
    static constexpr float kBoardProbeDepth = 12.0f;  // from any height he glides at

    platform::InputScript& keys_;
    bool holding_ = false;
    bool boardHeld_ = false;
    int heldFrames_ = 0;
    int holdFor_ = 0;
    float speed_ = 0;  // the runner's speed, for the model
    platform::LayerMask enemyMask_ = platform::LayerMask(0);
    std::vector<platform::Collider2D*> found_;
    struct MineSpot {
        platform::Vec2 at;
        float range = 0;
    };
    std::vector<MineSpot> mines_;
};

}  // namespace tobrin
