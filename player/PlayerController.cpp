/*
 * Moves the runner and handles its jumps, dashes, hits, forms, pets, skin and controls. load reads
 * the numbers and keeps the data from which awake resolves object references and builds the list
 * of forms. Input sets flags such as pendingJump and pushing; Player_Update then turns them into
 * velocityH and velocityV and writes both to the rigid body at the end of the step. Animation
 * calls go to the animators of activeTransformation, which TransformInto replaces. Dashes, bites,
 * blinking and form changes last longer than one step and run as timed calls or routines.
 */
#include "player/PlayerController.h"

#include <algorithm>

#include "audio/SoundManager.h"
#include "boot/AnimIntroTobrin.h"
#include "core/CameraGroupTrack.h"
#include "core/GameManager.h"
#include "core/WordSprite.h"
#include "economy/AchievementsManager.h"
#include "enemies/EnemyHit.h"
#include "enemies/Zombie.h"
#include "enemies/ZombieSpecial.h"
#include "haptics/OWOTCPClient.h"
#include "haptics/VestSensations.h"
#include "level/Block.h"
#include "level/Coin.h"
#include "level/GameItem.h"
#include "level/Mine.h"
#include "level/Obstacle.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/SingleInstance.h"
#include "platform/core/Template.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics2D.h"
#include "player/Body.h"
#include "player/BodyEffects.h"
#include "player/InputFrame_Manager.h"
#include "player/TobrinFollower.h"
#include "powerups/PowerUpManager.h"
#include "services/DataManager.h"
#include "tools/FrameTrace.h"
#include "ui/HUD_Manager.h"

namespace tobrin {
using namespace platform;

namespace {

GameManager* run() {
    return GameManager::instance.get();
}
PowerUpManager* powerUps() {
    return PowerUpManager::instance.get();
}
// Without a power-up manager this is false, and so is active below, so the runner then moves by
// the plain rules.
bool speeder() {
    return powerUps() && powerUps()->IsSpeederActive();
}
bool active(const char* name) {
    return powerUps() && powerUps()->IsPowerUpActive(name);
}

// A run in progress with the horde in range: the only time the player's buttons act.
bool runLive() {
    GameManager* gm = run();
    CameraGroupTrack* g = CameraGroupTrack::instance.get();
    return gm && gm->inGame && g && g->hordeInRange;
}

// A runner without the probe object is tested around its own position instead.
Vec2 centreOf(const GameObject* probe, const Transform& fallback) {
    const Vec3 p = probe ? probe->transform().position() : fallback.position();
    return {p.x, p.y};
}

void playSound(const std::string& clip, float volume) {
    if (SoundManager* s = SoundManager::instance.get())
        s->PlaySound(clip, volume, 0.1f);
}

}  // namespace

// Runs after load, which fills pending_. The boxes and forms must be ready before TransformInto is
// started at the end, since that routine searches the list and resizes both boxes.
void PlayerController::awake() {
    platform::claimInstance(instance, this, platform::InstancePolicy::Overwrite);
    rb2D = gameObject()->getComponent<Rigidbody2D>();
    for (BoxCollider2D* c : gameObject()->getComponents<BoxCollider2D>()) {
        // The first trigger box and the first solid box are kept; further boxes of either kind are
        // ignored and keep their size when the form changes.
        if (c->isTrigger() && !triggerCollider)
            triggerCollider = c;
        if (!c->isTrigger() && !physicalCollider)
            physicalCollider = c;
    }
    auto find = [this](const char* key) {
        return Templates::findReference(pending_, key, gameObject(), "runner");
    };
    groundCheck = find("groundCheck");
    frontCheck = find("frontCheck");
    zombieGrabPoint = find("zombieGrabPoint");
    friendTarget = find("friendTarget");
    petTarget = find("petTarget");
    if (GameObject* g = find("pushParticles"))
        pushParticles = g->getComponent<ParticleSystem>();
    if (pending_.contains("transformations"))
        for (const auto& t : pending_["transformations"]) {
            Transformation form;
            form.transformationName = t.value("transformationName", std::string());
            if (t.contains("obj"))
                form.obj = gameObject()->findChild(t["obj"].get<std::string>());
            if (GameObject* o = form.obj.get()) {
                for (Animator* a : {o->getComponentInChildren<Animator>(true)})
                    if (a)
                        form.anim.emplace_back(a);
                // Only direct children with a renderer are collected here. These are the pictures
                // Blink switches on and off.
                for (size_t i = 0; i < o->childCount(); ++i)
                    if (Renderer* r = o->child(i)->getComponent<Renderer>())
                        form.transformationBody.emplace_back(r);
            }
            if (GameObject* o = form.obj.get()) {
                // A named body is looked up under the form's object. Without a name, or when the
                // name is not found, the first Body in the form's subtree is taken or none at all,
                // depending on the lookup.
                GameObject* b =
                    t.contains("body") ? o->findChild(t["body"].get<std::string>()) : nullptr;
                if (Body* body =
                        b ? b->getComponent<Body>() : o->getComponentInChildren<Body>(true))
                    form.body = body->gameObject();
            }
            if (t.contains("point"))
                form.point = gameObject()->findChild(t["point"].get<std::string>());
            if (t.contains("spawnEffect"))
                if (GameObject* e = gameObject()->findChild(t["spawnEffect"].get<std::string>()))
                    form.spawnEffect = e->getComponent<ParticleSystem>();
            // The form's own default offset and size go in as fallbacks, and the z part is
            // dropped.
            form.colliderOffset =
                Templates::readVec3(t.value("colliderOffset", nlohmann::json()),
                                    {form.colliderOffset.x, form.colliderOffset.y, 0})
                    .xy();
            form.colliderSize = Templates::readVec3(t.value("colliderSize", nlohmann::json()),
                                                    {form.colliderSize.x, form.colliderSize.y, 0})
                                    .xy();
            transformations.push_back(form);
        }
    pending_ = nullptr;
    startRoutine(TransformInto("Normal"));
    // The intro gets the animator of the first form in the list, whatever that form is called, so
    // the order of the template's list matters.
    if (AnimIntroTobrin* look = AnimIntroTobrin::instance.get();
        look && !transformations.empty() && !transformations.front().anim.empty())
        look->anim = transformations.front().anim.front();
}

void PlayerController::load(const nlohmann::json& d) {
    Component::load(d);
    Fields f(d);
    // The field's present value goes in as the fallback, so a template needs to name only what
    // differs from the defaults.
    auto mask = [&f](const char* key, LayerMask& field) {
        field = LayerMask::fromJson(f.raw(key), field);
    };
    auto vec = [&f](const char* key, Vec2& field) {
        // The vector starts from the field's present value, so whatever getVec3 leaves untouched
        // survives.
        Vec3 v{field.x, field.y, 0};
        f.getVec3(key, v);
        field = v.xy();
    };
    mask("groundCheckLayer", groundCheckLayer);
    mask("platformGroundCheckLayer", platformGroundCheckLayer);
    mask("frontCheckLayer", frontCheckLayer);
    mask("blockDestroyLayer", blockDestroyLayer);
    vec("sizeGroundCheck", sizeGroundCheck);
    vec("sizeFrontCheck", sizeFrontCheck);
    vec("blockDestroyOffset", blockDestroyOffset);
    vec("blockDestroySize", blockDestroySize);
    vec("enemyTRexDetectArea", enemyTRexDetectArea);
    vec("enemyTRexDetectOffset", enemyTRexDetectOffset);
    f.get("highestPoint", highestPoint);
    f.get("gravity", gravity);
    f.get("jumpForce", jumpForce);
    f.get("jumpTime", jumpTime);
    f.get("jumpDelay", jumpDelay);
    f.get("pushDuration", pushDuration);
    f.get("pushVelocity", pushVelocity);
    f.get("pushCoolDown", pushCoolDown);
    f.get("pushPunish", pushPunish);
    // The runner's own objects are found in awake, once the whole tree exists.
    for (const char* key : {"groundCheck", "frontCheck", "zombieGrabPoint", "friendTarget",
                            "petTarget", "pushParticles", "transformations"})
        f.markRead(key);
    pending_ = d;
    onMessage("EndJump", [this] { EndJump(); });
    onMessage("EndPush", [this] { EndPush(); });
    // The first matching kind wins: item, then obstacle, then coin. An obstacle touched without
    // the destroyer power-up is left alone here, and the coin test is not reached for it. The
    // components are searched upwards, because the collider may sit on a child of the object that
    // carries them.
    onMessage("OnTriggerEnter2D", [this](const std::any& arg) {
        Collider2D* other = Collider2D::fromMessage(arg);
        if (!other)
            return;
        GameObject* g = other->gameObject();
        if (GameItem* item = g->getComponentInParent<GameItem>()) {
            item->Pickup();
        } else if (Obstacle* o = g->getComponentInParent<Obstacle>()) {
            if (PowerUpManager* p = powerUps(); p && p->IsDestroyerActive()) {
                o->Impact();
                OWOTCPClient::send(vest::kObstacleSmash);
                if (!o->dontShake) {
                    const Vec3 at =
                        o->effect ? o->effect->transform().position() : o->transform().position();
                    WordSprite::Show("CRASH", WordSprite::TowardCamera(at, 1));
                }
            }
        } else if (Coin* c = g->getComponentInParent<Coin>()) {
            c->Pickup();
        }
    });
}

// ---- The step ----

void PlayerController::Player_Update() {
    // The order matters. Movement sets fronted and JumpControl may set an upward velocityV, and
    // ApplyGravity needs both. TRexAttack needs the generalGround that ApplyGravity has just
    // found. The body's velocity comes last, so it holds the outcome of all four, or zero while
    // the horde's jump animation plays.
    FrameTrace::note("PlayerController.Player_Update");
    Movement();
    JumpControl();
    ApplyGravity();
    TRexAttack();
    if (Rigidbody2D* rb = rb2D.get()) {
        GameManager* gm = run();
        rb->setVelocity(gm && gm->hordeZombieJumpAnim ? Vec2{0, 0} : Vec2{velocityH, velocityV});
    }
}

void PlayerController::Movement() {
    GameManager* gm = run();
    // Outside a run the runner is put back on the start position at each step, so nothing can push
    // it away before the start.
    if (gm && !gm->inGame && !(transform().position() == gm->startPlayerPos))
        transform().setPosition(gm->startPlayerPos);
    const float accel = gm ? gm->playerAcceleration : 0;
    velocityH += accel * Time::deltaTime();
    if (velocityH >= maxVelocityH)
        velocityH = maxVelocityH;
    // The result is stored back in velocityH. During a dash pushVelocity replaces the running
    // speed, and the first step after the dash goes on from there, cut to maxVelocityH by the test
    // above if it is higher.
    velocityH = (speeder() ? kHoverboardSpeed : 1.0f) * (pushing ? pushVelocity : velocityH);
    AnimatorSetFloat("VelocityH", velocityH);
    fronted = Physics2D::overlapBox(centreOf(frontCheck.get(), transform()), sizeFrontCheck, 0,
                                    frontCheckLayer) != nullptr;
}

void PlayerController::JumpControl() {
    const bool board = speeder();
    bool held = false;  // jump straight to the held phase (hovering at the ceiling)
    // The ground flags are still those of the previous step, because ApplyGravity probes the
    // ground later. The jumping test keeps a held button from starting the same jump again.
    if ((generalGround || prevGrounded) && pendingJump && !jumping) {
        high = false;
        jumping = true;
        jumpTimer = jumpTime;
        AnimatorSetTrigger("Jump");
        velocityV = jumpForce * timeForceScaling / (board ? kHoverboardJumpDivisor : 1.0f);
        playSound(jumpSound, jumpVolume);
    } else {
        if (board) {
            AnimatorSetBool("Rise", pendingJump);
            AnimatorSetBool("Fall", !pendingJump);
            // The top edge of the solid box is what meets the ceiling. At height 3, with a box
            // offset of 0.5 and a box height of 2, the top is 3 + 0.5 + 1 = 4.5. Once that is
            // above highestPoint and the button is held, high makes ApplyGravity stop the climb.
            const float top =
                transform().position().y +
                (physicalCollider ? physicalCollider->offset().y + physicalCollider->size().y / 2
                                  : 0);
            if (pendingJump && highestPoint < top) {
                high = true;
                held = true;
            }
        }
        if (!held)
            high = false;
    }
    if (!held && !pendingJump)
        return;
    // While the button is held and time is left, the upward speed is renewed at each step, so a
    // longer press jumps higher. The take-off step counts as the first: with jumpTime 0.05 and
    // steps of 0.02 the timer reads 0.05, 0.03 and 0.01 on three steps, and the fourth ends the
    // rise.
    if (jumping) {
        if (jumpTimer > 0) {
            velocityV = jumpForce;
            jumpTimer -= Time::deltaTime();
        } else {
            OWOTCPClient::send(vest::kJumpRiseEnd);
            jumping = false;
        }
    }
}

void PlayerController::ApplyGravity() {
    const Vec2 probe = centreOf(groundCheck.get(), transform());
    groundedGround = Physics2D::overlapBox(probe, sizeGroundCheck, 0, groundCheckLayer) != nullptr;
    platformGround =
        Physics2D::overlapBox(probe, sizeGroundCheck, 0, platformGroundCheckLayer) != nullptr;
    // The speed test keeps a runner that has just taken off from counting as landed while its
    // probe still overlaps the ground.
    if ((platformGround || groundedGround) && velocityV <= 0) {
        generalGround = true;
        bounceCount = 0;
        // Against a wall on the ground, the fall speed is held at a mild -1 instead of whatever
        // the fall had built up.
        if (fronted && !jumping)
            velocityV = -1;
    } else {
        generalGround = false;
        if (!(powerUps() && powerUps()->powerUpStop)) {
            const float vx = rb2D ? rb2D->velocity().x : 0;
            // The running speed is subtracted from gravity, so with a negative gravity a faster
            // runner falls harder. For example, gravity -50 at speed 10 gives -60; with a time
            // scaling of 1 and a step of 0.02, g is -1.2.
            const float g = timeForceScaling * Time::deltaTime() * (gravity - vx);
            if (speeder()) {
                // On the hoverboard a held button turns gravity into lift, and lift is stronger
                // while the board is still falling. At velocityV -18 the multiplier is 18 / -36 *
                // -4 = 2, so a g of -1.2 raises the speed by 2.4 to -15.6. Near zero speed the
                // multiplier approaches 4. It is computed only for a negative speed, so the
                // divisor cannot become zero.
                multiplier =
                    (pendingJump && velocityV < 0) ? 18.0f / (velocityV - 18.0f) * -4.0f : 1.0f;
                velocityV += (pendingJump ? -multiplier : multiplier) * g;
                velocityV = clamp(velocityV, -kVelocityVLimit, kVelocityVLimit);
            } else {
                velocityV = clamp(velocityV + g, -kVelocityVLimit * timeForceScaling,
                                  kVelocityVLimit * timeForceScaling);
            }
            if (velocityV < 0)
                setJumpButtonsHold(false);
        }
    }
    // Comes after gravity and jump force, so a dash stays level whatever they have added in this
    // step.
    if (pushing)
        velocityV = 0;
    GameManager* gm = run();
    if (gm && gm->hordeZombieJumpAnim) {
        if (rb2D)
            rb2D->setVelocity({0, 0});
    } else if (high) {
        if (velocityV > 0 || pendingJump)
            velocityV = 0;
    }
    // A press made in the air is dropped on the landing step itself, before the next JumpControl
    // sees the ground. It therefore does not cause a jump on landing. A jump still in its rise
    // keeps its press.
    if (generalGround && !jumping)
        pendingJump = false;
    AnimatorSetBool("Land", generalGround);
    // True only on the step that goes from air to ground, so the sound and dust come once per
    // landing.
    if (generalGround && !prevGrounded) {
        AnimatorResetTrigger("FallOff");
        playSound(landSound, landVolume);
        if (BodyEffects* effects = gameObject()->getComponent<BodyEffects>())
            effects->PlayLandParticle();
    } else if (!generalGround && !pendingJump && !pushing && velocityV < kFallOffSpeed) {
        // The state is read from the first form in the list, while the trigger goes to the
        // animators of the active form. The state test keeps the trigger from being set again once
        // that animator has left the running blend.
        Animator* first = transformations.empty() || transformations.front().anim.empty()
                              ? nullptr
                              : transformations.front().anim.front().get();
        if (first && first->isInState("IdleRunBlend"))
            AnimatorSetTrigger("FallOff");
    }
    AnimatorSetFloat("VelocityV", velocityV);
    // Must stay after the landing test above, which compares this step with the one before.
    prevGrounded = generalGround;
}

void PlayerController::TRexAttack() {
    GameManager* gm = run();
    Animator* first = firstAnimator();
    // All conditions are tested once, before the search. Each living enemy collider found in the
    // box then starts its own KillDelay, although the first of them already clears canAttack.
    if (!active("T Rex") || !generalGround || !canAttack || !gm || !first ||
        !first->isInState("Tobrin_TRex_Run"))
        return;
    const Vec3 p = transform().position();
    Physics2D::overlapBoxAll({p.x + enemyTRexDetectOffset.x, p.y + enemyTRexDetectOffset.y},
                             enemyTRexDetectArea, 0, gm->enemyLayer, detectedEnemyB);
    for (Collider2D* c : detectedEnemyB)
        if (const EnemyHit hit = EnemyHit::Of(c->gameObject()); hit.Alive())
            startRoutine(KillDelay(hit.Object()));
}

// The target is held as a Ref and looked up again after the wait, because the enemy may be gone by
// then. Until the wait is over canAttack stays false, which keeps later steps from starting new
// bites. The achievements and the kill count sit in the callback handed to Kill, not in this
// routine's own flow.
Routine PlayerController::KillDelay(Ref<GameObject> target) {
    playSound("TRexAttack", tRexAttackVolume);
    canAttack = false;
    AnimatorSetTrigger("Attack");
    co_await wait::realSeconds(0.1f);
    EnemyHit::Of(target.get()).Kill("CHOMP", [this] {
        for (const char* a : {"Doctor Hammond", "Extinction", "Jurassic Power"})
            AchievementsManager::Increment(a);
        if (GameManager* gm = run())
            gm->stats.tRexKills += 1;
    });
    canAttack = true;
}

// ---- Jumps ----

// The buttons go through the input recorder like the keys: the input step starts and ends
// the jump, once, and a recording holds the press.
void PlayerController::ButtonDownJump() {
    if (InputFrame_Manager* r = InputFrame_Manager::instance.get(); r && runLive())
        r->ButtonJump(true);
}

void PlayerController::ButtonUpJump() {
    InputFrame_Manager* r = InputFrame_Manager::instance.get();
    if (!r || !runLive())
        return;
    // A tap keeps the jump for its shortest time, counted from the press; a press the input
    // step has not seen yet starts that time now.
    const bool unseenPress = r->currentFrame.jump && !r->lastJump;
    // jumpDelayTime belongs to the last press that StartJump handled, so it cannot serve for a
    // press not yet seen. With jumpDelay 0.2 and a time scaling of 2, the shortest jump lasts 0.1
    // seconds: after a press at 5.0, a release at 5.04 is put off to 5.1, while one at 5.3 acts at
    // once.
    const double shortestEnd =
        unseenPress ? Time::time() + jumpDelay / timeForceScaling : jumpDelayTime;
    if (Time::time() > shortestEnd)
        r->ButtonJump(false);
    else
        r->ReleaseJumpAt(shortestEnd);
}

void PlayerController::ButtonDash() {
    if (InputFrame_Manager* r = InputFrame_Manager::instance.get(); r && runLive())
        r->ButtonDash();
}

// The press is noted in the air as well, because on the hoverboard it gives lift there. Only a
// press on the ground counts as a jump in the statistics and holds the HUD button. The jump itself
// starts in the next JumpControl.
void PlayerController::StartJump() {
    pendingJump = true;
    if (generalGround) {
        if (GameManager* gm = run())
            gm->stats.timesJumped += 1;
        setJumpButtonsHold(true);
    }
    jumpDelayTime = Time::time() + jumpDelay / timeForceScaling;
}

// velocityV is left as it is, so the runner does not stop short: the rise is no longer renewed and
// gravity wears it down.
void PlayerController::EndJump() {
    jumping = false;
    pendingJump = false;
    setJumpButtonsHold(false);
}

void PlayerController::setJumpButtonsHold(bool hold) {
    if (HUD_Manager* h = HUD_Manager::instance.get())
        h->JumpButtonsHeld(hold);
}

// ---- Dash, hits and throws ----

void PlayerController::StartPush() {
    if (!runLive() || pushing || velocityH == 0)
        return;
    // Dashing again too early costs speed instead of being ignored. The wait counts from the start
    // of the last dash: with pushCoolDown 3 and pushDuration 0.5, a dash at 10 ends at 10.5 and
    // the next is allowed from 13.
    if (Time::time() < pushCDTime) {
        SlowDown(pushPunish);
        return;
    }
    if (GameManager* gm = run())
        gm->stats.timesDashed += 1;
    pushing = true;
    pushKill = true;
    pushCDTime = Time::time() + pushCoolDown;
    if (!active("T Rex")) {
        if (ParticleSystem* p = pushParticles.get())
            p->play();
        if (GameObject* h =
                hoverboardDashParticles ? hoverboardDashParticles->gameObject() : nullptr)
            h->setActive(speeder());
    }
    if (HUD_Manager* h = HUD_Manager::instance.get())
        h->SetHudTrigger("Hit");
    OWOTCPClient::send(vest::kPushStart);
    AnimatorSetTrigger("PushStart");
    playSound(dashSound, deathVolume);
    // The end is scheduled by name, so this text must stay the same as the one load registers.
    invoke("EndPush", pushDuration);
}

void PlayerController::EndPush() {
    pushing = false;
    startRoutine(EndPushVar());
    if (ParticleSystem* p = pushParticles.get())
        p->stop();
    AnimatorSetTrigger("PushEnd");
}

// pushKill outlasts pushing by this delay, so for a moment after the dash the two flags differ.
Routine PlayerController::EndPushVar() {
    co_await wait::realSeconds(kPushKillLinger);
    pushKill = false;
}

void PlayerController::SlowDown(float amount) {
    OWOTCPClient::send(vest::kSlowDown);
    AnimatorSetTrigger("Hurt");
    const float scaling = run() ? run()->currentPushScaling : 1.0f;
    // The speed never drops below zero: speed 5 with scaling 2 and amount 3 would be -1 and
    // becomes 0. StartPush refuses to dash at exactly that zero.
    velocityH = std::max(0.0f, velocityH - scaling * amount);
}

// Sets the vertical speed without touching jumping or pendingJump. A positive force makes the next
// ground test fail, so the runner counts as airborne even if it still overlaps the ground.
void PlayerController::Impulse(float force) {
    velocityV = force;
    AnimatorSetTrigger("TopJump");
    OWOTCPClient::send(vest::kImpulse);
}

void PlayerController::Bounce() {
    bounceCount += 1;
    if (GameManager* gm = run())
        gm->stats.bounceKills += 1;
    AchievementsManager::Increment("Bouncer");
    AchievementsManager::Increment("Kangaroo");
    // Testing for equality gives this one once per chain of bounces. ApplyGravity sets the count
    // back to zero when the runner is on the ground.
    if (bounceCount == kBoingBounces)
        AchievementsManager::Increment("Boing");
}

void PlayerController::InstantBlockDestroy() {
    const Vec3 p = transform().position();
    // One collider may belong to a block, an enemy or an obstacle, so all three are tried. In a
    // block only the slice that owns this collider is closed.
    for (Collider2D* c :
         Physics2D::overlapBoxAll({p.x + blockDestroyOffset.x, p.y + blockDestroyOffset.y},
                                  blockDestroySize, 0, blockDestroyLayer)) {
        GameObject* g = c->gameObject();
        if (Block* block = g->getComponentInParent<Block>())
            for (BlockSlice& slice : block->blockSlices)
                if (slice.coll.get() == c)
                    slice.SetActive(true, false);  // the floor closes again
        EnemyHit::Of(g).KillNow();
        if (Obstacle* o = g->getComponentInParent<Obstacle>())
            o->Impact();
    }
    // Mines just ahead go off now (a copy: a detonation may change the list).
    const std::vector<Mine*> mines = Mine::inScene();
    for (Mine* m : mines)
        if (m->transform().position().x - p.x < kMineReach)
            m->CallDetonate();
}

// ---- Forms ----

Routine PlayerController::TransformInto(std::string name) {
    // The name is taken by value because the routine can outlive the caller's string. The old form
    // is left first: during a run, the two forms named here hand over their point's position,
    // which has to be read before the form is deactivated. A name that matches no form ends the
    // routine with the old one deactivated and no new one set.
    if (!activeTransformation.transformationName.empty()) {
        const std::string& current = activeTransformation.transformationName;
        GameManager* gm = run();
        if ((current == "T Rex" || current == "Dancing Coffin") && gm && gm->inGame &&
            activeTransformation.point)
            transform().setPosition(activeTransformation.point->transform().position());
        activeTransformation.Deactivate();
    }
    // t refers into the list across the wait below, so transformations must not grow or shrink
    // while a form is being dressed. The boxes take the new form's size only after that wait.
    for (const Transformation& t : transformations) {
        if (t.transformationName != name)
            continue;
        activeTransformation.Set(t);
        if (GameObject* o = t.obj.get())
            o->setActive(true);
        if (Body* body = t.body ? t.body->getComponent<Body>() : nullptr) {
            const DataManager* data = DataManager::instance.get();
            // Started on the body, then awaited by its handle: g++ 12 mishandles the string
            // temporaries of a routine call inside a co_await expression.
            const RoutineHandle dressing =
                body->startRoutine(body->SetIndex(data ? data->firebaseGameData.activeSkin : "",
                                                  data ? data->firebaseGameData.activeHat : ""));
            if (dressing.running())
                co_await dressing;
        }
        if (BoxCollider2D* c = physicalCollider.get()) {
            c->setOffset(t.colliderOffset);
            c->setSize(t.colliderSize);
        }
        if (BoxCollider2D* c = triggerCollider.get()) {
            c->setOffset(t.colliderOffset);
            // The trigger box reaches 0.1 further on every side than the solid one: a form of 1 by
            // 2 gets a trigger of 1.2 by 2.2.
            c->setSize(t.colliderSize + Vec2{0.2f, 0.2f});
        }
    }
    co_return;
}

// Works on a copy of the form, so a change of form meanwhile neither swaps the renderers nor hides
// the change from the name test below. A non-zero mask is an animator layer index and comes first:
// blinking lasts while that layer has full weight. Otherwise, with transformation set, it lasts
// until another form is active. With neither, the renderers are simply made visible.
Routine PlayerController::Blink(int32_t mask, bool transformation, bool playerBody) {
    const Transformation remembered = activeTransformation;
    std::vector<Ref<Renderer>> renderers;
    for (const Ref<Renderer>& r : remembered.transformationBody)
        if (r && r->enabled())
            renderers.push_back(r);
    if (Body* body =
            playerBody && remembered.body ? remembered.body->getComponent<Body>() : nullptr) {
        // The skin is a set of part pictures: all of them blink, and the hat with them.
        for (Renderer* r : body->GetActiveRenderers())
            renderers.emplace_back(r);
        if (GameObject* hat = body->GetHat())
            if (Renderer* r = hat->getComponentInChildren<Renderer>())
                renderers.emplace_back(r);
    }
    bool visible = false;
    // Captures the locals by reference, so it must be awaited inside this routine, as both calls
    // do. The first phase is hidden, and the phases change every 0.1 seconds.
    auto blinkWhile = [&](auto condition) -> Routine {
        while (condition()) {
            for (auto& r : renderers)
                if (r)
                    r->visible = visible;
            co_await wait::realSeconds(0.1f);
            visible = !visible;
        }
    };
    Animator* first = firstAnimator();
    if (mask != 0 && first)
        co_await blinkWhile([&] { return first && first->layerWeight(mask) == 1.0f; });
    else if (transformation)
        co_await blinkWhile([&] {
            return activeTransformation.transformationName == remembered.transformationName;
        });
    // Blinking can stop in a hidden phase, so whatever still exists is shown again.
    for (auto& r : renderers)
        if (r)
            r->visible = true;
}

void PlayerController::ActivatePet(const std::string& name) {
    PowerUpManager* pm = PowerUpManager::instance.get();
    GameManager* gm = run();
    if (!pm || !gm)
        return;
    // Only these two names have a prefab. Any other name, or a prefab that is not set, ends in the
    // warning below.
    const TemplateAsset* prefab = name == "Samurai Dog"   ? pm->samuraiDogPrefab.get()
                                  : name == "Jetpack Dog" ? pm->jetpackDogPrefab.get()
                                                          : nullptr;
    if (!prefab) {
        Log::warning("runner: no pet named \"" + name + "\"");
        return;
    }
    if (TobrinFollower* pet =
            TobrinFollower::Create(prefab, name, pm->GetActivePowerUp(name), petTarget.get()))
        gm->pets.emplace_back(pet);
}

void PlayerController::RemovePet(TobrinFollower* pet) {
    GameManager* gm = run();
    if (!gm || !pet)
        return;
    // A pet that is not in the list is left alone, so a second call for the same pet does nothing.
    // The pet hears the message while it still exists and leaves the list before it is destroyed.
    auto it = std::find_if(gm->pets.begin(), gm->pets.end(),
                           [pet](const Ref<TobrinFollower>& p) { return p.get() == pet; });
    if (it == gm->pets.end())
        return;
    pet->gameObject()->sendMessage("Remove_PowerUp");
    gm->pets.erase(it);
    GameObject::destroy(pet->gameObject());
}

void PlayerController::SetSkin(const std::string& skin, const std::string& hat) {
    DataManager* data = DataManager::instance.get();
    if (!data)
        return;
    // Each choice is saved only if it differs from the stored one, so changing skin and hat
    // together saves twice. The body is dressed in either case, even when nothing has changed.
    if (skin != data->firebaseGameData.activeSkin) {
        data->firebaseGameData.activeSkin = skin;
        data->Call_Firebase_Save_Game();
    }
    if (hat != data->firebaseGameData.activeHat) {
        data->firebaseGameData.activeHat = hat;
        data->Call_Firebase_Save_Game();
    }
    if (Body* body =
            activeTransformation.body ? activeTransformation.body->getComponent<Body>() : nullptr)
        body->CallSetIndex(skin, hat);
}

// ---- Run end ----

void PlayerController::EndGame() {
    velocityH = 0;
    // Only the forward speed is cut. The vertical speed stays, so a runner that dies in the air
    // goes on falling.
    if (Rigidbody2D* rb = rb2D.get())
        rb->setVelocity({0, rb->velocity().y});
    AnimatorSetTrigger("Die");
    playSound(deathSound, deathVolume);
}

void PlayerController::PlayerReady() {
    jumping = false;
    pushing = false;
    // A restarted run starts from a standing runner, as the first run does: nothing of the
    // last run's fall or jump carries over.
    pendingJump = false;
    high = false;
    velocityV = 0;
    if (Rigidbody2D* rb = rb2D.get())
        rb->setVelocity({0, 0});
    if (!activeTransformation.transformationName.empty())
        AnimatorPlay("IdleRunBlend");
}

// The ground flag comes from ApplyGravity, so Player_Update has to keep running for this wait to
// end. The run is checked after the wait, because a new one may have begun in the meantime and
// then needs the body simulated.
Routine PlayerController::RemoveRbOnGround() {
    co_await wait::until([this] { return generalGround; });
    GameManager* gm = run();
    if (gm && !gm->inGame)
        if (Rigidbody2D* rb = rb2D.get())
            rb->setSimulated(false);
}

// ---- Controls ----

void PlayerController::PC_Controls() {
    InputFrame_Manager* recorder = InputFrame_Manager::instance.get();
    if (!recorder || !Input::current())
        return;
    // Phones use the on-screen buttons only.
    const Key jump = JumpKey(), dash = DashKey();
    // JumpKey and DashKey give Key::None on devices without a keyboard, which ends the method
    // here.
    if (jump == Key::None && dash == Key::None)
        return;
    // Jump is a state, set on the press and cleared on the release. Dash is a single event: it is
    // set on the press and nothing here clears it.
    if (Input::getKeyDown(jump))
        recorder->currentFrame.jump = true;
    if (Input::getKeyUp(jump))
        recorder->currentFrame.jump = false;
    if (Input::getKeyDown(dash))
        recorder->currentFrame.dash = true;
}

void PlayerController::UpdateControlsHUD() {
    if (HUD_Manager* h = HUD_Manager::instance.get())
        h->ShowControls(static_cast<int32_t>(controlsType), static_cast<int32_t>(controlsSide));
}

void PlayerController::ApplyStoredControls() {
    if (DataManager* data = DataManager::instance.get()) {
        const LocalData& stored = data->localData;
        // A stored number other than 0 or 1 leaves the present value alone, here and for the side
        // below. The HUD is refreshed even when there is no stored data.
        if (stored.controlsType == 0 || stored.controlsType == 1)
            controlsType = static_cast<ControlsType>(stored.controlsType);
        // The runner's side is the other value from the stored one (see ControlsSideModify).
        if (stored.controlsSide == 1)
            controlsSide = ControlsSide::jumpRight;
        else if (stored.controlsSide == 0)
            controlsSide = ControlsSide::dashRight;
    }
    UpdateControlsHUD();
}

// Only stores the choice. The runner's own controlsType changes when ApplyStoredControls next
// runs.
void PlayerController::ControlsTypeModify(int32_t type) {
    if (DataManager* data = DataManager::instance.get()) {
        data->localData.controlsType = type;
        data->Local_Save();
    }
}

// Unlike the type, the side changes at once as well as being stored. An index other than 0 or 1 is
// stored but does not change the runner's side.
void PlayerController::ControlsSideModify(int32_t index) {
    // The runner's side is the other value from the stored one.
    if (index == 1)
        controlsSide = ControlsSide::jumpRight;
    if (index == 0)
        controlsSide = ControlsSide::dashRight;
    if (DataManager* data = DataManager::instance.get()) {
        data->localData.controlsSide = index;
        data->Local_Save();
    }
}

// ---- Animation ----

void PlayerController::AnimatorSetTrigger(const std::string& name) {
    for (auto& a : activeTransformation.anim)
        if (a)
            a->setTriggerIfDefined(name);
}
void PlayerController::AnimatorResetTrigger(const std::string& name) {
    for (auto& a : activeTransformation.anim)
        if (a)
            a->resetTriggerIfDefined(name);
}
void PlayerController::AnimatorSetBool(std::string_view name, bool value) {
    for (auto& a : activeTransformation.anim)
        if (a)
            a->setBoolIfDefined(name, value);
}
void PlayerController::AnimatorSetFloat(std::string_view name, float value) {
    for (auto& a : activeTransformation.anim)
        if (a)
            a->setFloatIfDefined(name, value);
}
// No such test for a defined name is made here, so the state should exist in the form's animators.
void PlayerController::AnimatorPlay(const std::string& state) {
    for (auto& a : activeTransformation.anim)
        if (a)
            a->play(state);
}
// Can be null, either because the form has no animator or because the one it refers to is gone, so
// callers have to test it.
Animator* PlayerController::firstAnimator() const {
    return activeTransformation.anim.empty() ? nullptr : activeTransformation.anim.front().get();
}

void PlayerController::registerType() {
    ComponentRegistry::add<PlayerController>("PlayerController");
}

}  // namespace tobrin
