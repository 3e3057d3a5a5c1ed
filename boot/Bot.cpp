#include "boot/Bot.h"

#include <algorithm>

#include "core/GameManager.h"
#include "level/GameItem.h"
#include "platform/Collider2D.h"
#include "platform/Engine.h"
#include "platform/Physics2D.h"
#include "player/PlayerController.h"

namespace tobrin {
using namespace platform;

// A power-up item hanging within a jump's reach just ahead.
bool Bot::itemAbove(Vec3 p, float ahead) {
    Physics2D::overlapBoxAll({p.x + ahead + 1, p.y + kItemLow + (kItemHigh - kItemLow) / 2},
                             {2.5f, kItemHigh - kItemLow}, 0, LayerMask::all(), found_);
    for (Collider2D* c : found_)
        if (GameItem* item = c->gameObject()->getComponentInParent<GameItem>();
            item && !item->picked())
            return true;
    return false;
}

// Whether a hole opens anywhere under a jump taken now: an item is not worth landing in one.
bool Bot::holeWithin(Vec3 p, float ahead, float speed) {
    const PlayerController* r = PlayerController::instance.get();
    if (!r)
        return true;
    for (float d = ahead; d <= ahead + speed * kJumpAirTime; d += 0.5f)
        if (!Physics2D::raycast({p.x + d, p.y + 0.5f}, {0, -1}, kHoleProbeDepth,
                                r->groundCheckLayer))
            return true;
    return false;
}

void Bot::decide() {
    GameManager* gm = GameManager::instance.get();
    PlayerController* r = PlayerController::instance.get();
    if (!gm || !r || !gm->inGame)
        return;
    const Vec3 p = r->transform().position();
    const float speed = std::max(4.0f, r->velocityH);
    const float ahead = speed * kLookAheadSeconds;
    if (holding_) {
        ++heldFrames_;
        if ((r->velocityV < 0 && heldFrames_ > kMinHoldFrames) || heldFrames_ > kMaxHoldFrames) {
            keys_.release(Key::N);
            holding_ = false;
        }
        return;
    }
    const bool hole = !Physics2D::raycast({p.x + ahead, p.y + 0.5f}, {0, -1}, kHoleProbeDepth,
                                          r->groundCheckLayer);
    bool wall = Physics2D::overlapBox({p.x + ahead * 0.6f, p.y + 0.9f}, {ahead * 0.8f, 1.2f}, 0,
                                      r->frontCheckLayer) != nullptr;
    // An obstacle right before a hole is run through (they only break): the hole's own
    // jump comes after it.
    for (float d = 1; wall && d <= kHoleAfterObstacle; d += 0.5f)
        if (!Physics2D::raycast({p.x + ahead + d, p.y + 0.5f}, {0, -1}, kHoleProbeDepth,
                                r->groundCheckLayer))
            wall = Physics2D::overlapBox({p.x + ahead * 0.6f, p.y + 0.9f}, {ahead * 0.8f, 1.2f}, 0,
                                         r->groundCheckLayer) != nullptr;
    const bool zombie =
        Physics2D::overlapBox({p.x + 1.8f, p.y + 0.9f}, {2.4f, 1.6f}, 0, gm->enemyLayer) != nullptr;
    // A dash holds the runner at his height for its whole length: only from the ground, or
    // it can end over a hole.
    // Nor when it would end over a hole: it carries him at his height and lets go wherever it
    // ends; a jump onto the zombie is the safer answer then.
    bool holeInDashReach = false;
    const float reach = r->pushVelocity * r->pushDuration;
    for (float d = reach - 1.5f; zombie && d <= reach + 1.5f && !holeInDashReach; d += 0.5f)
        holeInDashReach = !Physics2D::raycast({p.x + d, p.y + 0.5f}, {0, -1}, kHoleProbeDepth,
                                              r->groundCheckLayer);
    if (zombie && !holeInDashReach && r->generalGround && !r->pushing &&
        Time::time() >= r->pushCDTime) {
        keys_.tap(Key::M);
    } else if ((hole || wall || zombie || (itemAbove(p, ahead) && !holeWithin(p, ahead, speed))) &&
               r->generalGround) {
        keys_.press(Key::N);
        holding_ = true;
        heldFrames_ = 0;
    }
}

}  // namespace tobrin
