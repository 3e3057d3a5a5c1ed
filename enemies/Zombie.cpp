/*
 * Runs an ordinary zombie from its look to its death. awake resolves its parts, claims a look from
 * HordeInfo and listens for trigger messages; onDestroy gives the look back. Zombie_Update, called
 * by update or by an outside loop, decides once whether the zombie walks, then moves it through
 * ApplyGravity and tips it over when dead. A touch by the player goes to ImpactPlayer, which kills
 * first and then chooses between stomp, dash and plain contact. The flags beenKilled, beenImpulsed
 * and canDetectGround link these paths, and velocityV holds the vertical speed that is written to
 * the body every frame.
 */
#include "enemies/Zombie.h"

#include <algorithm>

#include "audio/SoundManager.h"
#include "core/GameManager.h"
#include "core/WordSprite.h"
#include "economy/AchievementsManager.h"
#include "enemies/HordeInfo.h"
#include "level/SeedManager.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/Template.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics2D.h"
#include "player/PlayerController.h"
#include "player/TobrinFollower_Friend.h"
#include "powerups/PowerUpManager.h"
#include "tools/FrameTrace.h"
#include "tools/TutorialManager.h"

namespace tobrin {
using namespace platform;

std::vector<Zombie*> Zombie::inScene() {
    Engine* engine = Engine::current();
    return engine ? engine->all<Zombie>() : std::vector<Zombie*>{};
}

namespace {

// An empty clip name is a normal case, since HordeInfo::DeadSound returns one when the horde has
// no death sounds; it then plays nothing.
void play(const std::string& clip, float volume) {
    if (SoundManager* s = SoundManager::instance.get(); s && !clip.empty())
        s->PlaySound(clip, volume, 0.1f);
}

}  // namespace

void Zombie::registerType() {
    ComponentRegistry::add<Zombie>("Zombie");
}

void Zombie::load(const nlohmann::json& d) {
    Component::load(d);
    Fields f(d);
    f.get("drawGizmos", drawGizmos);
    f.get("canDetectGround", canDetectGround);
    groundCheckLayer = LayerMask::fromJson(f.raw("groundCheckLayer"), groundCheckLayer);
    frontCheckLayer = LayerMask::fromJson(f.raw("frontCheckLayer"), frontCheckLayer);
    auto vec2 = [&f](const char* key, Vec2& v) {
        // Starts from the current value, so a key that leaves r untouched keeps the field's
        // default.
        Vec3 r{v.x, v.y, 0};
        f.getVec3(key, r);
        v = {r.x, r.y};
    };
    vec2("sizeGroundCheck", sizeGroundCheck);
    vec2("sizeFrontCheck", sizeFrontCheck);
    f.get("speed", speed);
    f.get("playerVelocityReduction", playerVelocityReduction);
    f.get("maxAngleToKill", maxAngleToKill);
    f.get("killImpulse", killImpulse);
    f.get("bounce", bounce);
    // Its own objects and looks are found in awake, once the whole tree exists.
    for (const char* key : {"groundCheck", "frontCheck", "impactTransform", "zombiesInPrefab"})
        f.markRead(key);
    pending_ = d;
}

void Zombie::awake() {
    // Moved into a local so the JSON is released when awake ends.
    const nlohmann::json d = std::move(pending_);
    pending_ = nullptr;
    auto find = [&](const char* key) -> GameObject* {
        return d.is_object() && d.contains(key)
                   ? Templates::findReference(d, key, gameObject(), "Zombie")
                   : nullptr;
    };
    groundCheck = find("groundCheck");
    frontCheck = find("frontCheck");
    impactTransform = find("impactTransform");
    if (d.is_object())
        for (const auto& look : d.value("zombiesInPrefab", nlohmann::json::array())) {
            ZombieName z;
            z.name = look.value("name", std::string());
            if (look.contains("rend"))
                if (GameObject* g = Templates::findReference(look, "rend", gameObject(), "Zombie"))
                    z.rend = g->getComponent<Renderer>();
            zombiesInPrefab.push_back(z);
        }
    model_ = gameObject()->findChild("Body");
    rb2D = gameObject()->getComponent<Rigidbody2D>();
    anim = gameObject()->getComponentInChildren<Animator>(true);
    for (BoxCollider2D* b : gameObject()->getComponentsInChildren<BoxCollider2D>(true))
        boxCollider2d.emplace_back(b);

    // One look shown, drawn among those no other zombie wears.
    for (const ZombieName& z : zombiesInPrefab)
        if (Renderer* r = z.rend.get())
            r->gameObject()->setActive(false);
    // The index refers to the horde's look names, which come from the same template list as
    // zombiesInPrefab. Without a horde the first look is shown and nothing is claimed.
    HordeInfo* horde = HordeInfo::instance.get();
    const int32_t index = horde ? horde->RandomInt() : 0;
    if (index >= 0 && static_cast<size_t>(index) < zombiesInPrefab.size()) {
        const ZombieName& z = zombiesInPrefab[static_cast<size_t>(index)];
        if (Renderer* r = z.rend.get())
            r->gameObject()->setActive(true);
        zombieName = z.name;
        tempZombie.Set(z);
        // The claim lasts until onDestroy, not until death, so a dead zombie still lying in the
        // scene keeps its look out of the draw.
        if (horde)
            horde->AddZombie(zombieName);
    }
    canDetectGround = true;

    onMessage("OnTriggerEnter2D", [this](const std::any& arg) {
        Collider2D* other = Collider2D::fromMessage(arg);
        if (!other)
            return;
        if (other->gameObject()->tag() == "Player") {
            ImpactPlayer(other);
            return;
        }
        if (TobrinFollower_Friend* f =
                other->gameObject()->getComponentInParent<TobrinFollower_Friend>()) {
            // The friend's slow-down by 4 and its hurt sound arrive with the friend companion.
            (void)f;
        }
    });
}

void Zombie::start() {
    startRoutine(StartDelay());
}

Routine Zombie::StartDelay() {
    // The figures of a block do not all shamble in step.
    Animator* a = anim.get();
    if (a)
        a->setEnabled(false);
    const float delay = Random::global().range(0.0f, 0.5f);
    co_await wait::realSeconds(delay);
    // Fetched again because the animator may have been destroyed during the wait.
    if (Animator* again = anim.get())
        again->setEnabled(true);
}

void Zombie::onDestroy() {
    // An empty name means awake claimed no look, so there is nothing to return.
    if (HordeInfo* horde = HordeInfo::instance.get(); horde && !zombieName.empty())
        horde->RemoveZombie(zombieName);
}

void Zombie::update() {
    GameManager* gm = GameManager::instance.get();
    // While zombieLoopUpdate is set this steps aside and leaves the call to the outside loop;
    // running both would apply gravity twice in a frame.
    if (!gm || !gm->zombieLoopUpdate)
        Zombie_Update();
}

void Zombie::Zombie_Update() {
    FrameTrace::note("Zombie.Zombie_Update");
    GameManager* gm = GameManager::instance.get();
    PlayerController* runner = PlayerController::instance.get();
    // The distance is signed, so a zombie already behind the runner passes as well. typeCheck
    // makes this a single decision, whether or not the zombie ends up walking.
    if (!typeCheck && runner &&
        transform().position().x - runner->transform().position().x < kWalkDecisionRange) {
        SeedManager* seeds = SeedManager::instance.get();
        const auto a = seeds ? seeds->GetRandom(0, 100, "Zombie Run") : std::nullopt;
        // With walkerZombiePercent at 30, a draw of 25 makes a walker and a draw of 31 does not.
        // If there is no draw or no GameManager, the zombie stands still.
        walker = a && gm && gm->walkerZombiePercent >= static_cast<float>(*a);
        if (walker && !beenKilled && !beenImpulsed && canDetectGround) {
            if (Rigidbody2D* rb = rb2D.get())
                rb->setVelocity({speed, 0});
            // Touching a walker costs the runner more: the default 0.3 becomes 0.6 in the SlowDown
            // call of ImpactPlayer. This must run only once, or the value would keep doubling.
            playerVelocityReduction *= 2;
        }
        typeCheck = true;
    }
    ApplyGravity();
    if (beenKilled)
        FallOver();
}

void Zombie::FallOver() {
    GameObject* m = model_.get();
    if (!m || tilt_ >= kFallAngle)
        return;
    // At 480 degrees per second the 80 degrees take a sixth of a second, or ten steps of 8 degrees
    // at 60 frames per second. The min stops the last step from overshooting, and the check above
    // then ends the work.
    tilt_ = std::min(kFallAngle, tilt_ + kFallSpeed * static_cast<float>(Time::deltaTime()));
    Vec3 e = m->transform().localEulerAngles();
    e.z = -tilt_;  // away from the runner
    m->transform().setLocalEulerAngles(e);
}

void Zombie::ApplyGravity() {
    Rigidbody2D* rb = rb2D.get();
    if (!rb)
        return;
    // While ground detection is off the zombie counts as airborne, so a dash throw is not
    // cancelled by the ground it starts from.
    if (canDetectGround) {
        const Vec3 c = groundCheck ? groundCheck->transform().position() : transform().position();
        grounded =
            Physics2D::overlapBox({c.x, c.y}, sizeGroundCheck, 0, groundCheckLayer) != nullptr;
        if (grounded) {
            velocityV = 0;
            // A dead zombie keeps its colliders until it is on the ground; only then does it stop
            // and lose them. A living one keeps its horizontal speed, so a walker goes on walking.
            if (beenKilled) {
                rb->setVelocity({0, 0});
                SetCollidersEnabled(false);
            } else {
                rb->setVelocity({rb->velocity().x, 0});
            }
        }
    } else {
        grounded = false;
        prevGrounded = false;
    }
    if (!grounded) {
        // The pull depends on the current vertical speed. With gravity at -10, a body at rest is
        // accelerated by -10, one falling at -6 by only -4, and one rising at 4 by -14, so a fall
        // levels off near the gravity value. The clamp bounds the result to 20 either way.
        velocityV +=
            static_cast<float>(Time::deltaTime()) * (Physics2D::gravity().y - rb->velocity().y);
        velocityV = std::clamp(velocityV, -kVelocityVLimit, kVelocityVLimit);
    }
    // Only movement to the left counts as running, so a zombie thrown to the right by a dash does
    // not play the run animation.
    if (Animator* a = anim.get())
        a->setBool("Run", rb->velocity().x < -0.1f);
    rb->setVelocity({rb->velocity().x, velocityV});  // 0 on the ground
    rbX = rb->velocity().x;
    prevGrounded = grounded;
}

void Zombie::SetCollidersEnabled(bool on) {
    for (const Ref<BoxCollider2D>& b : boxCollider2d)
        if (BoxCollider2D* c = b.get())
            c->setEnabled(on);
}

void Zombie::ImpactPlayer(Collider2D* collider) {
    // Kill below sets this flag, so further trigger messages from the same zombie cannot raise the
    // achievements again or slow the runner twice.
    if (beenKilled || !collider)
        return;
    for (const char* a : {"Zombie Killer", "Zombie Slayer", "Zombienator", "Stop The Apocalypse"})
        AchievementsManager::Increment(a);
    Kill();
    PlayerController* runner = PlayerController::instance.get();
    const Vec3 from = transform().position(), to = collider->transform().position();
    // The angle lies between the zombie's up direction and the line to the runner. A runner one
    // unit above and one to the side gives 45 and can stomp; one level with the zombie gives 90,
    // which is not below the default limit of 90. He must also be falling, so jumping up into a
    // zombie is no stomp.
    const float angle = Vec2::angle({to.x - from.x, to.y - from.y}, transform().up());
    Rigidbody2D* runnerBody = runner ? runner->rb2D.get() : nullptr;
    // Tested before the dash, so a dashing runner who comes down on a zombie bounces and the
    // zombie is not thrown.
    if (angle < maxAngleToKill && runnerBody && runnerBody->velocity().y < 0) {
        runner->Bounce();
        play(bounce, 1);
        runner->Impulse(killImpulse);
        InstanceImpactSprite("BOING");
        return;
    }
    InstanceImpactSprite(GetOnomatopeya());
    GameManager* gm = GameManager::instance.get();
    if (runner && runner->pushKill) {
        if (gm)
            gm->stats.dashKills += 1;
        PushImpulse();
        // Moves the tutorial on only from its dash phase, so a dash kill in another phase leaves
        // it as it is.
        if (TutorialManager* t = TutorialManager::instance.get();
            t && t->playingTutorial && t->tutorialPhase == TutorialManager::TutorialPhase::Dash)
            t->tutorialPhase = TutorialManager::TutorialPhase::Wait;
        return;
    }
    PowerUpManager* p = PowerUpManager::instance.get();
    // A missing PowerUpManager counts as no destroyer form, so the runner is slowed. With a
    // destroyer active he keeps his speed, and only the two forms named below have a tally here.
    if (!p || !p->IsDestroyerActive()) {
        if (gm)
            gm->stats.contactKills += 1;
        if (runner)
            runner->SlowDown(playerVelocityReduction);
        if (SoundManager* s = SoundManager::instance.get())
            s->PlayVoice("Dañar", "Tobrin", true);
    } else if (p->IsPowerUpActive("Dancing Coffin")) {
        if (gm)
            gm->stats.dancingCoffinKills += 1;
        for (const char* a : {"Disco Coffin", "Coffin Surfing", "Coffin Joe"})
            AchievementsManager::Increment(a);
    } else if (p->IsPowerUpActive("T Rex")) {
        if (gm)
            gm->stats.tRexKills += 1;
    }
}

// Has no guard of its own: a second call triggers the animation and a death sound again, so
// callers check beenKilled when that matters. The body is not removed here; later updates tip it
// over and ApplyGravity settles it.
void Zombie::Kill() {
    beenKilled = true;
    if (Animator* a = anim.get())
        a->setTrigger("Hurt");
    if (HordeInfo* horde = HordeInfo::instance.get())
        play(horde->DeadSound(), 0.6f);
}

GameObject* Zombie::InstanceImpactSprite(const std::string& word) {
    // The word appears at the zombie's own position when the template names no impactTransform.
    const Vec3 at =
        impactTransform ? impactTransform->transform().position() : transform().position();
    return WordSprite::Show(word, WordSprite::TowardCamera(at), gameObject());
}

void Zombie::PushImpulse() {
    if (beenImpulsed)
        return;
    startRoutine(PushImpulseRoutine());
}

Routine Zombie::PushImpulseRoutine() {
    beenImpulsed = true;
    // Both this and velocityV are needed for the throw. With detection on, ApplyGravity would zero
    // the vertical speed on the ground, and without velocityV it would overwrite the body's 4 with
    // the old value.
    canDetectGround = false;
    SetCollidersEnabled(false);
    velocityV = 4;
    if (Rigidbody2D* rb = rb2D.get())
        rb->setVelocity({8, 4});
    co_await wait::realSeconds(0.5f);
    // After half a second the zombie can land again. ImpactPlayer has already killed it, so the
    // next ground contact stops it and turns its box colliders off.
    canDetectGround = true;
    SetCollidersEnabled(true);
}

void Zombie::Impulse(float x) {
    // Shares beenImpulsed with PushImpulse, and nothing here clears it, so a zombie is thrown once
    // at most, by whichever comes first.
    if (beenImpulsed)
        return;
    beenImpulsed = true;
    // Covers every collider type in the children, not just the boxes SetCollidersEnabled handles,
    // and unlike the dash throw it does not turn them back on.
    for (Collider2D* c : gameObject()->getComponentsInChildren<Collider2D>(true))
        c->setEnabled(false);
    velocityV = 6;
    if (Rigidbody2D* rb = rb2D.get())
        rb->setVelocity({transform().position().x < x ? 7.0f : -7.0f, 6});
}

}  // namespace tobrin
