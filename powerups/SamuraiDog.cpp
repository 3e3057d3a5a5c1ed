/*
 * Watches for a live enemy ahead and runs the dash that slashes it. The follower update casts a
 * ray and, if no condition forbids it, starts the Attack routine, which opens a push through
 * StartPush and slashes whatever its box overlaps on each frame. The `pushing` flag ties these
 * together: it blocks a second attack, keeps the routine looping, and is cleared by EndPush,
 * either after pushDuration or early when the power-up is removed.
 */
#include "powerups/SamuraiDog.h"

#include "audio/SoundManager.h"
#include "core/GameManager.h"
#include "economy/AchievementsManager.h"
#include "enemies/EnemyHit.h"
#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/Layers.h"
#include "platform/core/Template.h"
#include "platform/physics/Physics2D.h"
#include "player/PlayerController.h"
#include "powerups/PowerUpManager.h"

namespace tobrin {
using namespace platform;

namespace {}  // namespace

void SamuraiDog::registerType() {
    ComponentRegistry::add<SamuraiDog>("SamuraiDog");
}

void SamuraiDog::load(const nlohmann::json& d) {
    TobrinFollower::load(d);
    Fields f(d);
    enemyLayer = LayerMask::fromJson(f.raw("enemyLayer"), enemyLayer);
    f.get("detectRange", detectRange);
    Vec3 s{attackOverlap.x, attackOverlap.y, 0};
    f.getVec3("attackOverlap", s);
    attackOverlap = {s.x, s.y};
    f.get("pushDuration", pushDuration);
    f.get("pushCoolDown", pushCoolDown);
    f.get("pushPunish", pushPunish);
    f.get("onomatopeya", onomatopeya);
    f.get("swordSlash", swordSlash);
    f.get("soundVolume", soundVolume);
    // Its own objects are found in awake, once the whole tree exists.
    for (const char* key : {"enemyDetectPivot", "enemyAttackOverlap", "pushParticles"})
        f.markRead(key);
    pending_ = d;
}

void SamuraiDog::awake() {
    TobrinFollower::awake();
    // Moved out and reset, so the authored data is not kept for the pet's whole life.
    const nlohmann::json d = std::move(pending_);
    pending_ = nullptr;
    // A missing or non-string key gives null; the two position pivots then fall back to the dog's
    // own position.
    auto find = [&](const char* key) -> GameObject* {
        return d.is_object() && d.contains(key) && d[key].is_string()
                   ? Templates::findReference(d, key, gameObject(), "SamuraiDog")
                   : nullptr;
    };
    enemyDetectPivot = find("enemyDetectPivot");
    enemyAttackOverlap = find("enemyAttackOverlap");
    if (GameObject* g = find("pushParticles"))
        pushParticles = g->getComponent<ParticleSystem>();
    onMessage("Pet_Start", [this] { Pet_Start(); });
    // The same string is used by invoke and cancelInvoke, so all three must be renamed together.
    onMessage("EndPush", [this] { EndPush(); });
}

void SamuraiDog::Update_Follower() {
    PowerUpManager* pm = PowerUpManager::instance.get();
    // No attack starts while the activation cinematic holds the run.
    if (pm && pm->powerUpStop)
        return;
    const Vec3 from =
        enemyDetectPivot ? enemyDetectPivot->transform().position() : transform().position();
    // The ray points along +x whatever the dog's rotation.
    const RaycastHit2D ray = Physics2D::raycast({from.x, from.y}, {1, 0}, detectRange, enemyLayer);
    // The mask may hold other layers too, so the layer of the object hit is checked as well.
    if (!ray || ray.collider->gameObject()->layer() != Layers::nameToLayer("Enemy", kEnemyLayer) ||
        pushing)
        return;
    if (!(inRange || forward))
        return;
    // The dog does not dash while the runner is in a push of his own.
    if (PlayerController* r = tobrin.get(); r && r->pushing)
        return;
    // A dead zombie whose collider is still there must not trigger a dash.
    if (!EnemyHit::Of(ray.collider->gameObject()).Alive())
        return;
    startRoutine(Attack());
}

Routine SamuraiDog::Attack() {
    if (SoundManager* s = SoundManager::instance.get(); s && !swordSlash.empty())
        s->PlaySound(swordSlash, soundVolume, kSlashPitchMargin);
    SetTrigger("Attack");
    StartPush();
    // If StartPush refused because of the cooldown, `pushing` is still false and no slash is made.
    while (pushing) {
        // Read again each frame, because the box has to travel with the dog.
        const Vec3 c = enemyAttackOverlap ? enemyAttackOverlap->transform().position()
                                          : transform().position();
        for (Collider2D* col : Physics2D::overlapBoxAll({c.x, c.y}, attackOverlap, 0, enemyLayer))
            Slash(col);
        // Hands control back so that EndPush can run; without it the loop would never finish.
        co_await wait::nextFrame();
    }
}

bool SamuraiDog::Slash(Collider2D* collider) {
    return EnemyHit::Of(collider->gameObject()).Kill(onomatopeya, [this] { GainKill(); });
}

void SamuraiDog::StartPush() {
    if (pushing)
        return;
    // With a cooldown of 3, a dash at 10 s sets pushCDTime to 13; a try at 12 s is turned into a
    // slowdown by pushPunish, and one at 13 s is allowed.
    if (Time::time() < pushCDTime) {
        SlowDown(pushPunish);
        return;
    }
    pushing = true;
    pushCDTime = Time::time() + pushCoolDown;
    if (ParticleSystem* p = pushParticles.get())
        p->play();
    invoke("EndPush", pushDuration);
}

void SamuraiDog::EndPush() {
    pushing = false;
    if (ParticleSystem* p = pushParticles.get())
        p->stop();
}

void SamuraiDog::GainKill() {
    if (GameManager* gm = GameManager::instance.get())
        gm->stats.samuraiDogKills += 1;
    for (const char* a : {"Slasher", "Shadow Dancer", "Shogun"})
        AchievementsManager::Increment(a);
}

void SamuraiDog::Remove_PowerUp() {
    // Cancelled first, or the pending call could fire later and cut short a newer push. EndPush
    // then stops the particles and lets the Attack loop end at its next test.
    cancelInvoke("EndPush");
    EndPush();
}

}  // namespace tobrin
