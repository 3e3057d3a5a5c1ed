#include "app/Bot.h"

#include <algorithm>
#include <cmath>

#include "core/GameManager.h"
#include "enemies/Zombie.h"
#include "level/GameItem.h"
#include "level/Mine.h"
#include "level/Trampoline.h"
#include "platform/core/Engine.h"
#include "platform/core/Layers.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics2D.h"
#include "player/PlayerController.h"
#include "powerups/PowerUpManager.h"

namespace tobrin {
using namespace platform;

namespace {

constexpr float kFrame = 1.0f / 60;
constexpr int kMinHold = 6;     // a shorter press still holds until the jump delay is over
constexpr int kTakeOffLag = 1;  // frames between the press and the body leaving the ground
constexpr int kWaitFrames = 3;  // a jump is put off only while one this much later still works
constexpr float kVelocityLimit = 15;
constexpr float kBodyBottom = 0.15f;  // above the feet: lower than any obstacle top
constexpr float kBodyTop = 1.8f;
constexpr float kBodyHalfWidth = 0.42f;
constexpr float kSeeAhead = 30;      // units ahead in which mines are noticed
constexpr float kLandMargin = 1.0f;  // floor wanted ahead of a landing

LayerMask solidLayers() {
    const int ground = Layers::nameToLayer("Ground"), obstacle = Layers::nameToLayer("Obstacle");
    return LayerMask::of({ground >= 0 ? ground : 10, obstacle >= 0 ? obstacle : 11});
}

}  // namespace

bool Bot::bodyBlocked(Vec2 feet) {
    Physics2D::overlapBoxAll({feet.x, feet.y + (kBodyBottom + kBodyTop) / 2},
                             {kBodyHalfWidth * 2, kBodyTop - kBodyBottom}, 0, solidLayers(),
                             found_);
    return std::any_of(found_.begin(), found_.end(),
                       [](Collider2D* c) { return c->enabled() && !c->isTrigger(); });
}

bool Bot::onGround(const PlayerController& r, Vec2 feet) {
    return Physics2D::overlapBox(feet, r.sizeGroundCheck, 0, r.groundCheckLayer) != nullptr;
}

bool Bot::nearMine(Vec2 feet) const {
    for (const MineSpot& m : mines_) {
        const float dx =
            std::max({feet.x - kBodyHalfWidth - m.at.x, 0.0f, m.at.x - feet.x - kBodyHalfWidth});
        const float dy = std::max({feet.y - m.at.y, 0.0f, m.at.y - feet.y - kBodyTop});
        if (dx * dx + dy * dy < (m.range + kMineMargin) * (m.range + kMineMargin))
            return true;
    }
    return false;
}

float Bot::zombieUnder(Vec2 feet) {
    Physics2D::overlapBoxAll({feet.x, feet.y + 0.3f}, {0.9f, 0.6f}, 0, enemyMask_, found_);
    for (Collider2D* c : found_)
        if (Zombie* z = c->gameObject()->getComponentInParent<Zombie>();
            z && !z->beenKilled && !z->beenImpulsed)
            return z->killImpulse;
    return 0;
}

bool Bot::trampolineAt(Vec2 feet) {
    Physics2D::overlapBoxAll({feet.x, feet.y + 0.3f}, {0.8f, 0.6f}, 0, LayerMask::all(), found_);
    for (Collider2D* c : found_)
        if (Trampoline* t = c->gameObject()->getComponentInParent<Trampoline>(); t && !t->Jumped())
            return true;
    return false;
}

void Bot::gatherMines(Vec3 p) {
    mines_.clear();
    Physics2D::overlapBoxAll({p.x + kSeeAhead / 2, p.y}, {kSeeAhead + 4, 12}, 0, LayerMask::all(),
                             found_);
    for (Collider2D* c : found_)
        if (Mine* m = c->gameObject()->getComponent<Mine>(); m && !m->Detonated()) {
            const Vec3 at = m->transform().position();
            mines_.push_back({{at.x + m->detectionOffset.x, at.y + m->detectionOffset.y},
                              std::max(m->detectionRange, m->explosionRange)});
        }
}

Bot::Flight Bot::fly(const PlayerController& r, Vec2 from, int hold, int steps) {
    Flight f;
    float x = from.x, y = from.y, vy = 0, jumpTimer = r.jumpTime;
    bool grounded = onGround(r, from);
    if (hold > 0 && !grounded) {
        f.outcome = Outcome::Fell;
        return f;
    }
    bool thrown = false;
    int bounces = 0;
    const int frames = steps * kStepFrames;
    for (int i = 0; i < frames; ++i) {
        // The body leaves the ground a little after the press (the physics steps come
        // between frames): the model lets him rise late, never early.
        if (hold > 0 && i < kTakeOffLag) {
            x += speed_ * kFrame;
            jumpTimer -= kFrame;  // held while he waits
            continue;
        }
        const bool held = hold > 0 && i < std::max(hold, kMinHold);
        if (held && jumpTimer > 0) {
            vy = r.jumpForce;
            jumpTimer -= kFrame;
            grounded = false;
        }
        if (!grounded) {
            const float limit = kVelocityLimit * r.timeForceScaling;
            vy = std::clamp(vy + r.timeForceScaling * kFrame * (r.gravity - speed_), -limit, limit);
            y += vy * kFrame;
        }
        x += speed_ * kFrame;
        if ((i + 1) % kStepFrames != 0 && i + 1 != frames)
            continue;
        f.x = x;
        f.steps = (i + 1) / kStepFrames;
        const Vec2 feet{x, y};
        if (vy < 0 && bounces < kMaxBounces) {
            // Landing on a zombie throws him up again.
            if (const float up = zombieUnder(feet); up > 0) {
                ++bounces;
                vy = up;
                continue;
            }
        }
        if (!thrown && trampolineAt(feet)) {
            thrown = true;
            vy = Trampoline::kThrowForce;
            grounded = false;
            jumpTimer = 0;
            continue;
        }
        if (vy <= 0 && onGround(r, feet)) {
            if (!grounded && hold > 0 && i >= kMinHold) {
                // A landing on the very edge of a hole is no landing: some floor ahead too.
                const bool firm = onGround(r, {x + kLandMargin, y});
                f.outcome = !firm || nearMine(feet) || bodyBlocked({x, std::max(y, from.y)})
                                ? Outcome::Blocked
                                : Outcome::Landed;
                return f;
            }
            grounded = true;
            vy = 0;
        } else if (grounded) {
            grounded = false;  // ran off an edge
        }
        if (bodyBlocked(feet) || nearMine(feet)) {
            f.outcome = Outcome::Blocked;
            return f;
        }
        if (y < from.y - kFallDepth) {
            f.outcome = Outcome::Fell;
            return f;
        }
    }
    return f;
}

int Bot::safeJump(const PlayerController& r, Vec2 from) {
    for (int hold : kHolds)
        if (fly(r, from, hold, kFlightSteps).outcome == Outcome::Landed)
            return hold;
    return -1;
}

// On the board he glides: he keeps the jump held (climbing, then hovering) while a hole or
// something solid comes up, and lets it go over clear ground to come down.
void Bot::hoverboard(const PlayerController& r) {
    holding_ = false;
    const Vec3 p = r.transform().position();
    const float speed = std::max(4.0f, r.velocityH);
    bool trouble = false;
    for (float d = 0; !trouble && d <= speed * kBoardLookSeconds; d += 0.5f)
        trouble = !Physics2D::raycast({p.x + d, p.y + 0.5f}, {0, -1}, kBoardProbeDepth,
                                      r.groundCheckLayer) ||
                  bodyBlocked({p.x + d, std::max(p.y, 0.0f)});
    if (trouble && !boardHeld_) {
        keys_.press(PlayerController::JumpKey());
        boardHeld_ = true;
    } else if (!trouble && boardHeld_) {
        keys_.release(PlayerController::JumpKey());
        boardHeld_ = false;
    }
}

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

void Bot::decide() {
    GameManager* gm = GameManager::instance.get();
    PlayerController* r = PlayerController::instance.get();
    if (!gm || !r || !gm->inGame)
        return;
    if (PowerUpManager* pm = PowerUpManager::instance.get(); pm && pm->IsSpeederActive()) {
        hoverboard(*r);
        return;
    }
    if (boardHeld_) {
        keys_.release(PlayerController::JumpKey());
        boardHeld_ = false;
    }
    if (holding_) {
        if (++heldFrames_ >= holdFor_) {
            keys_.release(PlayerController::JumpKey());
            holding_ = false;
        }
        return;
    }
    if (!r->generalGround || r->pushing)
        return;
    const Vec3 p = r->transform().position();
    const Vec2 feet{p.x, p.y};
    speed_ = std::max(4.0f, r->velocityH);
    enemyMask_ = gm->enemyLayer;
    auto jump = [this](int hold) {
        keys_.press(PlayerController::JumpKey());
        holding_ = true;
        heldFrames_ = 0;
        holdFor_ = hold;
    };
    gatherMines(p);
    const Flight run = fly(*r, feet, 0, kDangerSteps);
    if (run.outcome == Outcome::Blocked || run.outcome == Outcome::Fell) {
        // Jump at the last frame from which a jump still lands well: waiting one more frame
        // is fine while the next position offers one.
        const Vec2 next{feet.x + kWaitFrames * speed_ * kFrame, feet.y};
        const bool canWait = run.steps * kStepFrames > kWaitFrames && safeJump(*r, next) >= 0;
        if (!canWait) {
            const int hold = safeJump(*r, feet);
            jump(hold >= 0 ? hold : kHolds[0]);
        }
        return;
    }
    const bool zombie =
        Physics2D::overlapBox({p.x + 1.8f, p.y + 0.9f}, {2.4f, 1.6f}, 0, gm->enemyLayer) != nullptr;
    if (zombie) {
        // A dash holds the runner at his height for its whole length and lets go wherever it
        // ends: only when it ends over ground and meets nothing solid on the way.
        bool dashSafe = true;
        const float reach = r->pushVelocity * r->pushDuration;
        for (float d = 0.5f; dashSafe && d <= reach + 1.5f; d += 0.5f)
            dashSafe =
                !bodyBlocked({p.x + d, p.y}) && !nearMine({p.x + d, p.y}) &&
                (d < reach - 1.5f || Physics2D::raycast({p.x + d, p.y + 0.5f}, {0, -1},
                                                        kHoleProbeDepth, r->groundCheckLayer));
        if (dashSafe && Time::time() >= r->pushCDTime) {
            keys_.tap(PlayerController::DashKey());
            return;
        }
        if (const int hold = safeJump(*r, feet); hold >= 0)
            jump(hold);
        return;
    }
    if (itemAbove(p, speed_ * 0.25f))
        if (fly(*r, feet, kHolds[0], kFlightSteps).outcome == Outcome::Landed)
            jump(kHolds[0]);
}

}  // namespace tobrin
