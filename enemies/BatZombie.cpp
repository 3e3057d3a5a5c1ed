/*
 * Runs a bat enemy through the states idle, fall, advance, attack and escape, once a draw within
 * its group has picked it. The inherited class passes control in through messages registered in
 * awake: one starts the draw, one advances the state machine, and others kill the bat or report a
 * touch. Each state writes target velocities, which UpdateSpecial then applies to the body. The
 * swipe runs beside this as a routine that tests a box for the runner and afterwards sets the
 * escape. Setting dead stops the steering, so a throw or drop velocity given at death is not
 * overwritten.
 */
#include "enemies/BatZombie.h"

#include <algorithm>
#include <vector>

#include "platform/base/Random.h"
#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/Template.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics2D.h"
#include "player/PlayerController.h"

namespace tobrin {
using namespace platform;

void BatZombie::registerType() {
    ComponentRegistry::add<BatZombie>("BatZombie");
}

void BatZombie::load(const nlohmann::json& d) {
    ZombieSpecial::load(d);
    Fields f(d);
    f.get("distanceMargin", distanceMargin);
    f.get("safetyMargin", safetyMargin);
    f.get("fallSpeed", fallSpeed);
    f.get("forwardSpeed", forwardSpeed);
    f.get("startForwardMarginY", startForwardMarginY);
    f.get("attackMarginX", attackMarginX);
    f.get("yVelocityMultiplier", yVelocityMultiplier);
    f.get("killImpulse", killImpulse);
    f.get("playerSlowdown", playerSlowdown);
    // The size is two-dimensional but is read through a Vec3 that starts from the present size; z
    // is dropped.
    Vec3 s{hitBoxSize.x, hitBoxSize.y, 0};
    f.getVec3("hitBoxSize", s);
    hitBoxSize = {s.x, s.y};
    playerLayer = LayerMask::fromJson(f.raw("playerLayer"), playerLayer);
    f.markRead("hitBoxPoint");  // found in awake, once the whole tree exists
    pending_ = d;
}

void BatZombie::awake() {
    ZombieSpecial::awake();
    // Taking the data out of the member frees the copy when awake returns. If load never ran it is
    // null, and the is_object test then skips the lookup.
    const nlohmann::json d = std::move(pending_);
    pending_ = nullptr;
    if (d.is_object() && d.contains("hitBoxPoint"))
        hitBoxPoint = Templates::findReference(d, "hitBoxPoint", gameObject(), "BatZombie");
    onMessage("Start_Special", [this] { startRoutine(StartSpecial()); });
    onMessage("Update_Special", [this] { UpdateSpecial(); });
    onMessage("Kill_Special", [this] {
        Simulate(true);
        Bounce();
    });
    onMessage("OnTriggerEnter2D",
              [this](const std::any& arg) { OnContact(Collider2D::fromMessage(arg)); });
}

// Draws the acting bat for the whole group, then stores the start height and depths that
// UpdateFall interpolates between. The dontRandomize test follows the wait, so a bat ruled out by
// another during that time leaves without drawing.
Routine BatZombie::StartSpecial() {
    co_await wait::seconds(kChooseDelay);
    if (dontRandomize)
        co_return;
    // The last bat of the group is never drawn; a lone bat draws itself.
    GameObject* group = gameObject()->parent();
    std::vector<BatZombie*> bats =
        group ? group->getComponentsInChildren<BatZombie>(true) : std::vector<BatZombie*>{this};
    // The draw needs at least one entry, since it indexes the list and uses count - 1 as a bound.
    if (bats.empty())
        bats.push_back(this);
    const int32_t count = static_cast<int32_t>(bats.size());
    // A single bat skips the random call, whose range would be empty. With three bats the bounds
    // are 0 and 2, which gives index 0 or 1.
    const int32_t chosen = count == 1 ? 0 : Random::global().range(0, count - 1);
    for (int32_t i = 0; i < count; ++i) {
        if (i == chosen)
            bats[static_cast<size_t>(i)]->Randomize();
        else
            bats[static_cast<size_t>(i)]->DontRandomize();
    }
    zombieStartY = transform().position().y;
    zombieStartZ = transform().position().z;
    // Without a runner playerStartZ is left as it was, 0 at first.
    if (PlayerController* p = runner())
        playerStartZ = p->transform().position().z;
}

// The draw replaces distanceMargin, which is also its own upper bound. With the defaults the first
// draw lies between 5 and 6; if it gave 5.6, a second call would draw between 5 and 5.6.
void BatZombie::Randomize() {
    fallBat = true;
    distanceMargin = GetRandomMargin();
}

void BatZombie::DontRandomize() {
    dontRandomize = true;
    fallBat = false;
}

float BatZombie::GetRandomMargin() const {
    return Random::global().range(safetyMargin, distanceMargin);
}

// Needs one call per frame, because the vertical change is scaled by the frame time. Bats that
// were not chosen, dead bats and a missing runner leave the body untouched.
void BatZombie::UpdateSpecial() {
    PlayerController* p = runner();
    if (!fallBat || dead || !p)
        return;
    const Vec3 bat = transform().position(), at = p->transform().position();
    // Positive x means the bat is still ahead of the runner. It is refreshed before the switch
    // because UpdateAdvance reads it.
    distance = {bat.x - at.x, bat.y - at.y};
    const float dt = static_cast<float>(Time::deltaTime());
    switch (batState) {
        case BatState::Idle:
            UpdateIdle(at.x);
            break;
        case BatState::Fall:
            if (UpdateFall(dt))
                return;
            break;
        case BatState::Advance:
            UpdateAdvance();
            break;
        case BatState::Attack:
            targetVelocityX = kAttackSpeedX;
            break;
        case BatState::Escape:
            break;
    }
    Rigidbody2D* body = rb.get();
    if (!body)
        return;
    // Only the vertical speed is eased; the horizontal one applies at once. At 20 units per second
    // squared and a 0.02 s frame, vy changes by at most 0.4, so reaching -6 from rest takes 0.3 s.
    const float vy = moveTowards(body->velocity().y, targetVelocityY, yVelocityMultiplier * dt);
    body->setVelocity({targetVelocityX, vy});
}

void BatZombie::UpdateIdle(float runnerX) {
    // With the runner at x 10 and a margin of 5.5, the bat drops once its x is below 15.5.
    if (transform().position().x < runnerX + distanceMargin) {
        batState = BatState::Fall;
        SetTrigger("Drop");
    }
}

bool BatZombie::UpdateFall(float dt) {
    Simulate(true);
    targetVelocityY = -fallSpeed;
    Vec3 p = transform().position();
    if (p.y <= kAdvanceHeight) {
        batState = BatState::Advance;
        return true;
    }
    // It comes forward to the runner's depth as it falls.
    const float span = zombieTargetY - zombieStartY;
    // Falling from 7.3 to 3.3, a bat at 5.3 gives -2 / -4 = 0.5, halfway to the runner's depth. A
    // start exactly at the target height would divide by zero, so it counts as finished.
    const float t = span != 0 ? clamp((p.y - zombieStartY) / span, 0, 1) : 1;
    p.z = lerp(zombieStartZ, playerStartZ, t);
    transform().setPosition(p);
    targetVelocityX *= kDepthDamping * dt;
    return false;
}

void BatZombie::UpdateAdvance() {
    targetVelocityY = 0;
    targetVelocityX = -forwardSpeed;
    if (distance.x < attackMarginX) {
        // Leaving Advance here keeps the routine from being started again next frame.
        batState = BatState::Attack;
        startRoutine(AttackRoutine());
    }
}

// Tests the hit box every frame from 0.2 s to 0.4 s after the trigger and stops at the first hit,
// so one swipe slows the runner once at most. A runner who is pushing, or who CanBounce accepts,
// is spared.
Routine BatZombie::AttackRoutine() {
    SetTrigger("Attack");
    co_await wait::seconds(kAttackWindup);
    const double end = Time::time() + kAttackWindow;
    while (Time::time() < end) {
        PlayerController* p = runner();
        const Vec3 c = hitBoxPoint ? hitBoxPoint->transform().position() : transform().position();
        Collider2D* hit =
            dead ? nullptr : Physics2D::overlapBox({c.x, c.y}, hitBoxSize, 0, playerLayer);
        if (hit && p && hit->gameObject() == p->gameObject() && !p->pushing &&
            !CanBounce(p->transform())) {
            ++hits;
            InstanceImpactSprite("CRASH", false);
            p->SlowDown(playerSlowdown);
            break;
        }
        co_await wait::nextFrame();
    }
    // The bat can die during the waits, and a dead one must not enter Escape.
    if (dead)
        co_return;
    batState = BatState::Escape;
    // UpdateSpecial leaves both targets alone in Escape, so these values hold from here on.
    targetVelocityX = -forwardSpeed;
    targetVelocityY = fallSpeed;
}

void BatZombie::OnContact(Collider2D* other) {
    if (!other)
        return;
    if (PlayerController* p = runnerOf(other)) {
        if (dead)
            return;
        // Bouncing is tested before pushing, so a runner who qualifies for both bounces off the
        // bat.
        if (CanBounce(p->transform())) {
            PlayDeadSound(1);
            Play(bounce);
            Bounce();
        } else if (p->pushing) {
            Simulate(true);
            PlayDeadSound(1);
            SetTrigger("Push");
            SetVelocity(kPushThrow);
            dead = true;
        }
        // Any other touch: the attack does the harm.
        return;
    }
    // Dead bats get here too, which is how a stomped or thrown one comes to rest. Ground on
    // another layer gives only the animation and sound, while the block floor also ends simulation
    // and removes the colliders.
    if (isGround(other)) {
        SetTrigger("Ground");
        Play(hitGround);
        if (other->gameObject()->layer() == BlockFloorLayer()) {
            ground = true;
            Simulate(false);
            RemoveColls();
        }
    }
}

// Shared by a stomp and the Kill_Special message. It does not test dead itself; OnContact does so
// before calling it.
void BatZombie::Bounce() {
    if (PlayerController* p = runner())
        p->Bounce();
    Simulate(true);
    SetVelocity(kBounceDrop);
    Play(bounce);
    if (PlayerController* p = runner())
        p->Impulse(killImpulse);
    InstanceImpactSprite("BOING", true);
    SetTrigger("Push");
    dead = true;
}

}  // namespace tobrin
