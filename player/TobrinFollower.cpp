/*
 * Drives a companion by writing the velocity of its rigidbody each frame. Loading keeps the raw
 * data and awake resolves the object names in it, then hides the body and starts the spawn
 * routine. A frame first checks the lag, then sends the type's own step, then sets the horizontal
 * speed; with gravity on, jump detection, jump control and gravity follow in that order. Detection
 * only files a request, control turns it into upward speed, and gravity tests the ground and
 * writes the vertical speed, so the first two work with the ground state of the frame before.
 */
#include "player/TobrinFollower.h"

#include <algorithm>

#include "core/GameManager.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/Template.h"
#include "platform/physics/Physics2D.h"
#include "player/PlayerController.h"
#include "powerups/PowerUpManager.h"

namespace tobrin {
using namespace platform;

namespace {

// The position of a marker object, or of the follower itself when its template names no such
// marker, so the physics tests have an origin either way.
Vec2 at(const Ref<GameObject>& g, const Transform& fallback) {
    const Vec3 p = g ? g->transform().position() : fallback.position();
    return {p.x, p.y};
}

// True only when the game manager exists, which is why Movement may use the manager without
// another check while running.
bool inRun() {
    GameManager* gm = GameManager::instance.get();
    return gm && gm->inGame;
}

}  // namespace

void TobrinFollower::registerType() {
    ComponentRegistry::add<TobrinFollower>("TobrinFollower");
}

TobrinFollower* TobrinFollower::Create(const TemplateAsset* prefab, const std::string& name,
                                       const ActivePowerUp& activePU, GameObject* target) {
    if (!prefab) {
        Log::warning("follower: no template for \"" + name + "\"");
        return nullptr;
    }
    const Vec3 start = target ? target->transform().position() : Vec3{};
    GameObject* g = Templates::instantiate(prefab, start, {0, 0, 0});
    TobrinFollower* follower = g ? g->getComponent<TobrinFollower>() : nullptr;
    // An instance without the component is destroyed again, so a failed creation leaves no stray
    // object in the scene.
    if (!follower) {
        Log::warning("follower: the template of \"" + name + "\" has no follower");
        if (g)
            GameObject::destroy(g);
        return nullptr;
    }
    g->setName(name);
    follower->activePU.Set(activePU);
    follower->target = target;
    // Must come after the target is set, since the respawn reads its position.
    follower->Respawn();
    return follower;
}

void TobrinFollower::load(const nlohmann::json& d) {
    Component::load(d);
    Fields f(d);
    f.get("useGravity", useGravity);
    f.get("fastSpeed", fastSpeed);
    f.get("slowSpeed", slowSpeed);
    f.get("targetMargin", targetMargin);
    auto vec2 = [&f](const char* key, Vec2& v) {
        Vec3 s{v.x, v.y, 0};
        f.getVec3(key, s);
        v = {s.x, s.y};
    };
    vec2("sizeGroundCheck", sizeGroundCheck);
    vec2("sizeFrontCheck", sizeFrontCheck);
    groundCheckLayer = LayerMask::fromJson(f.raw("groundCheckLayer"), groundCheckLayer);
    frontCheckLayer = LayerMask::fromJson(f.raw("frontCheckLayer"), frontCheckLayer);
    f.get("gravity", gravity);
    f.get("jumpTime", jumpTime);
    f.get("holeJumpForce", holeJumpForce);
    f.get("holeJumpTime", holeJumpTime);
    f.get("wallJumpForce", wallJumpForce);
    f.get("wallJumpTime", wallJumpTime);
    f.get("jumpDelay", jumpDelay);
    f.get("wallJumpDetectMargin", wallJumpDetectMargin);
    f.get("initialVelocityH", initialVelocityH);
    f.get("pushVelocity", pushVelocity);
    // The follower's own objects are found in awake, once the whole tree exists.
    for (const char* key : {"groundCheck", "frontCheck", "holeJumpDetect", "wallJumpDetect",
                            "animator", "spawn", "body"})
        f.markRead(key);
    pending_ = d;
}

void TobrinFollower::awake() {
    // Taken out of the member, so the template data is freed when awake ends.
    const nlohmann::json d = std::move(pending_);
    pending_ = nullptr;
    auto find = [&](const char* key) -> GameObject* {
        return d.is_object() && d.contains(key) && d[key].is_string()
                   ? Templates::findReference(d, key, gameObject(), "TobrinFollower")
                   : nullptr;
    };
    groundCheck = find("groundCheck");
    frontCheck = find("frontCheck");
    holeJumpDetect = find("holeJumpDetect");
    wallJumpDetect = find("wallJumpDetect");
    if (GameObject* g = find("animator"))
        animator = g->getComponent<Animator>();
    if (!animator)
        animator = gameObject()->getComponentInChildren<Animator>(true);
    if (GameObject* g = find("spawn"))
        spawn = g->getComponent<ParticleSystem>();
    rb2D = gameObject()->getComponent<Rigidbody2D>();
    if (d.is_object() && d.contains("body") && d["body"].is_array())
        for (const auto& part : d["body"])
            if (part.is_string())
                if (GameObject* g = gameObject()->findChild(part.get<std::string>()))
                    for (Renderer* r : g->getComponentsInChildren<Renderer>(true))
                        if (!r->is<ParticleSystem>())
                            body.emplace_back(r);
    // Only a missing "body" key selects every renderer in the tree. An empty list is respected and
    // leaves nothing to hide or blink. Particle systems are left out in both cases, so their
    // visibility is not touched.
    if (!d.is_object() || !d.contains("body"))
        for (Renderer* r : gameObject()->getComponentsInChildren<Renderer>(true))
            if (!r->is<ParticleSystem>())
                body.emplace_back(r);

    // The handler calls the virtual method, so a derived type's override runs without registering
    // a message of its own.
    onMessage("Update_Follower", [this] { Update_Follower(); });
    onMessage("Remove_PowerUp", [this] { Remove_PowerUp(); });
    onMessage("Respawn", [this] { Respawn(); });
    // The power-up manager's warning before the power-up ends.
    onMessage("Blink", [this] { StartBlink(); });
    onMessage("StartBlink", [this] { StartBlink(); });

    tobrin = PlayerController::instance;
    maxVelocityH = initialVelocityH;
    for (const Ref<Renderer>& r : body)
        if (r)
            r->visible = false;
    startRoutine(Activate());
}

Routine TobrinFollower::Activate() {
    ParticleSystem* effect = spawn.get();
    if (!effect)
        co_return;
    effect->play();
    // Counted from the start of the effect, the body appears after 0.15 seconds and physics is
    // switched on 0.1 seconds later, at 0.25.
    co_await wait::realSeconds(kSpawnShowDelay);
    for (const Ref<Renderer>& r : body)
        if (r)
            r->visible = true;
    co_await wait::realSeconds(kSpawnBodyDelay);
    if (Rigidbody2D* rb = rb2D.get())
        rb->setSimulated(true);
}

void TobrinFollower::update() {
    if (GameObject* t = target.get()) {
        const float d = t->transform().position().x - transform().position().x;
        // Only a lag along x counts: a target at 25 with the follower at 14 gives 11 and a
        // respawn, while a follower far ahead gives a negative distance and stays.
        if (d > kRespawnLag)
            Respawn();
    }
    // Sent before the test below, so a type that places itself still gets its own step.
    gameObject()->sendMessage("Update_Follower");
    if (FollowsInstantly())
        return;
    Movement();
    if (useGravity) {
        JumpDetect();
        JumpControl();
        ApplyGravity();
    }
}

void TobrinFollower::Movement() {
    GameObject* t = target.get();
    if (!t)
        return;
    const bool running = inRun();
    if (running) {
        const float runnerCap = tobrin ? tobrin->maxVelocityH : maxVelocityH;
        const float d = t->transform().position().x - transform().position().x;
        inRange = -targetMargin < d && d < targetMargin;
        forward = d > 0;
        // With a runner's cap of 10 and the default settings, a distance of 0.5 gives 9.9, a
        // distance of 3 gives 12 (14 with the speeder) and a distance of -3 gives 8. The slight
        // deficit in range keeps the follower from creeping ahead.
        if (inRange) {
            maxVelocityH = runnerCap - kInRangeSlower;
        } else if (forward) {
            PowerUpManager* pm = PowerUpManager::instance.get();
            const bool speeder = pm && pm->IsSpeederActive();
            maxVelocityH = runnerCap + fastSpeed * (speeder ? 2.0f : 1.0f);
        } else {
            maxVelocityH = runnerCap - slowSpeed;
        }
        // The first step of a run takes the full speed at once. A follower created during a run
        // has this flag unset and speeds up from zero instead.
        if (wasntInGame) {
            wasntInGame = false;
            velocityH = maxVelocityH;
        } else {
            GameManager* gm = GameManager::instance.get();
            // Speed rises gradually but falls at once: at 12 with a new cap of 9.9 it is 9.9 in
            // this same frame. That also ends the surplus speed left by a dash.
            velocityH =
                std::min(maxVelocityH, velocityH + gm->playerAcceleration * Time::deltaTime());
        }
    }
    float speed = pushing ? pushVelocity : velocityH;
    if (!running) {
        speed = 0;
        wasntInGame = true;
    }
    velocityH = speed;
    SetFloat("VelocityH", velocityH);
    // The vertical part is kept here, because ApplyGravity owns it.
    if (Rigidbody2D* rb = rb2D.get())
        rb->setVelocity({velocityH, rb->velocity().y});
    fronted = Physics2D::overlapBox(at(frontCheck, transform()), sizeFrontCheck, 0,
                                    frontCheckLayer) != nullptr;
}

void TobrinFollower::JumpDetect() {
    const Vec2 hole = at(holeJumpDetect, transform());
    if (Physics2D::raycast(hole, {0, -1}, kHoleRayLength, groundCheckLayer)) {
        holeFrames = 0;
    } else if (grounded && !jumping) {
        // Counts only on the ground and outside a jump, and any hit of the ray resets it, so a gap
        // narrow enough to pass in one or two frames causes no jump.
        holeFrames += 1;
        if (holeFrames >= kHoleFramesToJump) {
            StartJump(holeJumpForce, holeJumpTime);
            holeFrames = 0;
        }
    }
    if (!inRun())
        return;
    const Vec2 wall = at(wallJumpDetect, transform());
    if (Physics2D::raycast(wall, {1, 0}, wallJumpDetectMargin, groundCheckLayer) && grounded &&
        !jumping)
        StartJump(wallJumpForce, wallJumpTime);
}

// Files a request without touching the velocity; a later request replaces the force and time of an
// earlier one.
void TobrinFollower::StartJump(float force, float time) {
    jump = true;
    jumpForce = force;
    jumpTime = time;
    jumpDelayTime = Time::time() + jumpDelay;
    SetTrigger("Jump");
}

void TobrinFollower::JumpControl() {
    if (grounded || prevGrounded) {
        if (!jump)
            return;
        if (!jumping) {
            jumping = true;
            velocityV = jumpForce;
            jumpTimer = jumpTime;
        }
    } else if (!jump) {
        return;
    }
    if (!jumping)
        return;
    if (jumpTimer > 0) {
        // Renewed each frame of the held phase, so gravity cannot build up until the timer runs
        // out. After that the request stays set in the air but no longer lifts.
        velocityV = jumpForce;
        jumpTimer -= Time::deltaTime();
    } else {
        jumping = false;
    }
}

void TobrinFollower::ApplyGravity() {
    grounded = Physics2D::overlapBox(at(groundCheck, transform()), sizeGroundCheck, 0,
                                     groundCheckLayer) != nullptr;
    Rigidbody2D* rb = rb2D.get();
    const float vx = rb ? rb->velocity().x : velocityH;
    // Forward speed adds to the pull, so a faster follower falls sooner. From 13, with gravity
    // -60, vx 10 and a frame of 0.02 seconds, the result is 13 - 1.4 = 11.6.
    if (!grounded)
        velocityV = std::clamp(velocityV + Time::deltaTime() * (gravity - vx), -kVelocityVLimit,
                               kVelocityVLimit);
    else if (!jumping)
        velocityV = 0;
    if (pushing)
        velocityV = 0;
    if (rb)
        rb->setVelocity({rb->velocity().x, velocityV});
    // Cleared only on the ground after the held phase, so one request gives one jump.
    if (grounded && !jumping)
        jump = false;
    SetBool("Grounded", grounded);
    SetFloat("VelocityV", velocityV);
    prevGrounded = grounded;
}

void TobrinFollower::Respawn() {
    ++respawns;
    velocityV = 0;
    if (GameObject* t = target.get()) {
        const Vec3 to = t->transform().position();
        // Keeps its own z, so the drawing depth does not change to the target's.
        transform().setPosition({to.x, to.y + kRespawnHeight, transform().position().z});
    }
    StartJump(kRespawnJumpForce, kRespawnJumpTime);
}

void TobrinFollower::SlowDown(float amount) {
    // Stops at zero, so a hard hit cannot push the follower backwards; during a run Movement then
    // builds the speed up again.
    velocityH = std::max(0.0f, velocityH - amount);
    SetTrigger("Hurt");
}

void TobrinFollower::StartBlink() {
    // Two routines at once would flip the same renderers against each other and share one counter.
    if (blinkActive)
        return;
    // Fifty flips at 0.1 seconds take 5 seconds, and the even number returns each renderer to the
    // visibility it started with.
    blinks = kBlinkToggles;
    startRoutine(Blink());
}

Routine TobrinFollower::Blink() {
    blinkActive = true;
    while (true) {
        for (const Ref<Renderer>& r : body)
            if (r)
                r->visible = !r->visible;
        co_await wait::realSeconds(kBlinkToggleSeconds);
        blinks -= 1;
        if (blinks <= 0)
            break;
    }
    blinkActive = false;
}

void TobrinFollower::SetTrigger(std::string_view name) const {
    if (Animator* a = animator.get())
        a->setTriggerIfDefined(name);
}

void TobrinFollower::SetBool(std::string_view name, bool value) const {
    if (Animator* a = animator.get())
        a->setBoolIfDefined(name, value);
}

void TobrinFollower::SetFloat(std::string_view name, float value) const {
    if (Animator* a = animator.get())
        a->setFloatIfDefined(name, value);
}

}  // namespace tobrin
