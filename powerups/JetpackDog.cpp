/*
 * Steers a flying pet and lets it shoot. Each step sweeps the detector, casts the ray along it,
 * probes for obstacles above and below, and turns the results into a target vertical speed that
 * the body approaches gradually. A sighting starts a routine that holds the detector still, waits,
 * fires a rocket along its angle and then lets the sweep go on. References to child objects are
 * kept as JSON by load and resolved in awake, so load has to come first.
 */
#include "powerups/JetpackDog.h"

#include <algorithm>
#include <cmath>

#include "audio/SoundManager.h"
#include "boot/AssetBundle_Manager.h"
#include "enemies/EnemyHit.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/Template.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "player/PlayerController.h"
#include "powerups/PowerUpManager.h"
#include "powerups/Projectile.h"

namespace tobrin {
using namespace platform;

namespace {

// Goes through a Vec3 seeded with the default, so whatever getVec3 leaves untouched keeps its
// value; z is dropped.
Vec2 readVec2(Fields& f, const char* key, Vec2 v) {
    Vec3 s{v.x, v.y, 0};
    f.getVec3(key, s);
    return {s.x, s.y};
}

}  // namespace

void JetpackDog::registerType() {
    ComponentRegistry::add<JetpackDog>("JetpackDog");
}

void JetpackDog::load(const nlohmann::json& d) {
    TobrinFollower::load(d);
    Fields f(d);
    if (f.has("projectile"))
        projectile.Load(f.raw("projectile"));
    enemyLayer = LayerMask::fromJson(f.raw("enemyLayer"), enemyLayer);
    f.get("range", range);
    f.get("shootCooldown", shootCooldown);
    f.get("velocityYSpeed", velocityYSpeed);
    f.get("targetPosY", targetPosY);
    f.get("targetPosYMargin", targetPosYMargin);
    verticalDetect = readVec2(f, "verticalDetect", verticalDetect);
    f.get("verticalDetectOffset", verticalDetectOffset);
    criticalVerticalDetect = readVec2(f, "criticalVerticalDetect", criticalVerticalDetect);
    f.get("criticalVerticalDetectOffset", criticalVerticalDetectOffset);
    f.get("shootDelay", shootDelay);
    f.get("maxPlayerDistanceY", maxPlayerDistanceY);
    f.get("rocketShoot", rocketShoot);
    f.get("rocketShootVolume", rocketShootVolume);
    f.get("projectilePrefab", projectilePrefab);
    detectorSweep = readVec2(f, "detectorSweep", detectorSweep);
    f.get("detectorSweepRate", detectorSweepRate);
    // Its own objects are found in awake, once the whole tree exists.
    f.markRead("detector");
    f.markRead("jetpackSmoke");
    pending_ = d;
}

void JetpackDog::awake() {
    TobrinFollower::awake();
    // Moved out and reset, so the references are resolved once; without an earlier load this is
    // null and the is_object tests skip everything.
    const nlohmann::json d = std::move(pending_);
    pending_ = nullptr;
    if (d.is_object() && d.contains("detector") && d["detector"].is_string())
        detector = Templates::findReference(d, "detector", gameObject(), "JetpackDog");
    if (GameObject* g = detector.get())
        detectorAnim = g->getComponent<Animator>();
    if (d.is_object() && d.contains("jetpackSmoke") && d["jetpackSmoke"].is_array())
        for (const auto& s : d["jetpackSmoke"])
            if (s.is_string())
                if (GameObject* g = gameObject()->findChild(s.get<std::string>()))
                    if (ParticleSystem* p = g->getComponent<ParticleSystem>())
                        jetpackSmoke.emplace_back(p);
    // The message arms the full cooldown, so the first rocket has to wait for it.
    onMessage("Pet_Start", [this] { Pet_Start(); });
}

void JetpackDog::Sweep(float dt) {
    GameObject* g = detector.get();
    if (!g || !detectorSweeping)
        return;
    // The phase wraps at 1, one full swing there and back: 0.8 swings a second makes 1.25 seconds
    // each.
    sweepPhase_ = std::fmod(sweepPhase_ + dt * detectorSweepRate, 1.0f);
    const float mid = (detectorSweep.x + detectorSweep.y) / 2;
    const float half = (detectorSweep.y - detectorSweep.x) / 2;
    // With limits -60 and -20 the middle is -40 and the half width 20, so phase 0 gives -40, 0.25
    // gives -20 and 0.75 gives -60.
    const float angle = mid + half * std::sin(sweepPhase_ * 360 * kDegToRad);
    const Vec3 e = g->transform().localEulerAngles();
    g->transform().setLocalEulerAngles({e.x, e.y, angle});
}

void JetpackDog::Update_Follower() {
    PowerUpManager* pm = PowerUpManager::instance.get();
    if (pm && pm->powerUpStop)
        return;
    const float dt = Time::deltaTime();
    // Before EnemyDetect, so the ray uses this frame's angle.
    Sweep(dt);
    PlayerController* runner = tobrin.get();
    const Vec3 self = transform().position();
    // Without a runner the wanted height becomes the dog's own, which keeps it inside the band.
    const float runnerY = runner ? runner->transform().position().y : self.y - targetPosY;
    awayFromPlayer = self.y - runnerY > maxPlayerDistanceY;
    EnemyDetect();
    shootTimer = shootTimer > 0 ? shootTimer - dt : 0;
    // Clamped to exactly 0 because EnemyDetect compares the timer with 0 before it fires.
    if (shootTimer < 0)
        shootTimer = 0;

    fixedTargetYPos = runnerY + targetPosY;
    // With the runner at 0, a height of 4 and a margin of 1, the band runs from 3.5 to 4.5.
    const float low = fixedTargetYPos - targetPosYMargin / 2;
    const float high = fixedTargetYPos + targetPosYMargin / 2;
    inYRange = self.y > low && self.y < high;
    mustGoUp = self.y < low;
    mustGoDown = self.y > high;

    const Vec2 c{self.x, self.y};
    // Looks for a collider of frontCheckLayer in a box that is shifted up or down from the dog.
    auto probe = [&](Vec2 size, float dy) {
        return Physics2D::overlapBox({c.x, c.y + dy}, size, 0, frontCheckLayer) != nullptr;
    };
    detectedUp = probe(verticalDetect, verticalDetectOffset);
    detectedDown = probe(verticalDetect, -verticalDetectOffset);
    criticalDetectedUp = probe(criticalVerticalDetect, criticalVerticalDetectOffset);
    criticalDetectedDown = probe(criticalVerticalDetect, -criticalVerticalDetectOffset);

    targetY = ChooseTargetY();
    // The speed changes by at most velocityYSpeed * dt: at 20 and a frame of 0.02 seconds, by 0.4.
    velocityV = moveTowards(velocityV, targetY, velocityYSpeed * dt);
    // Only the vertical part is set; the horizontal speed stays as it was.
    if (Rigidbody2D* rb = rb2D.get())
        rb->setVelocity({rb->velocity().x, velocityV});
}

float JetpackDog::ChooseTargetY() const {
    const float g = gravity;  // negative: g descends, -g climbs
    // Being too far above the runner outranks even an obstacle close below.
    if (awayFromPlayer)
        return g;
    if (criticalDetectedDown)
        return -g;
    // The way down is blocked, so the dog hovers rather than sinking into it.
    if (detectedDown && mustGoDown)
        return 0;
    if (criticalDetectedUp)
        return g;
    if (detectedUp && mustGoUp)
        return 0;
    if (inYRange)
        return 0;
    if (mustGoUp && !detectedUp)
        return -g;
    // The band test is strict, so a dog exactly on an edge is neither inside it nor told to move,
    // and hovers.
    if (!mustGoDown || detectedDown)
        return 0;
    return g;
}

void JetpackDog::EnemyDetect() {
    GameObject* d = detector.get();
    if (!d)
        return;
    const Vec3 from = d->transform().position();
    // The ray follows the detector's right axis: -40 degrees points to about (0.77, -0.64), ahead
    // and down.
    const float a = d->transform().eulerAngles().z * kDegToRad;
    const RaycastHit2D ray =
        Physics2D::raycast({from.x, from.y}, {std::cos(a), std::sin(a)}, range, enemyLayer);
    if (!ray || !EnemyHit::Tagged(ray.collider->gameObject())) {
        hit = false;
        return;
    }
    if (!EnemyHit::Of(ray.collider->gameObject()).Alive())
        return;
    hit = true;
    if (shootTimer == 0) {
        SetTrigger("Attack");
        startRoutine(CreateProjectile());
        // The delay is added so that the cooldown is not used up by aiming: 1.5 + 0.2 gives 1.7. A
        // timer above 0 also keeps the next frame from starting a second shot.
        shootTimer = shootCooldown + shootDelay;
    }
}

Routine JetpackDog::CreateProjectile() {
    // Sweep and animator both stop, so the detector holds its angle until the rocket takes it
    // over.
    detectorSweeping = false;
    if (Animator* a = detectorAnim.get())
        a->setEnabled(false);
    co_await wait::realSeconds(shootDelay);
    if (SoundManager* s = SoundManager::instance.get(); s && !rocketShoot.empty())
        s->PlaySound(rocketShoot, rocketShootVolume, kShootPitchMargin);
    // Started before the template check, so a missing rocket does not leave the detector frozen.
    startRoutine(DetectorActive());
    AssetBundle_Manager* abm = AssetBundle_Manager::instance.get();
    TemplateAsset* t = abm ? abm->Load_GameObject_FromBundle(projectilePrefab, "scene") : nullptr;
    GameObject* d = detector.get();
    if (!t || !d) {
        Log::warning("jetpack dog: no rocket template \"" + projectilePrefab + "\"");
        co_return;
    }
    const Vec3 at = d->transform().position();
    // Taking off a full turn keeps the direction: 320 becomes -40.
    GameObject* rocket =
        Templates::instantiate(t, at, {0, 0, d->transform().eulerAngles().z - 360});
    if (Projectile* p = rocket ? rocket->getComponent<Projectile>() : nullptr)
        p->info.Set(projectile);
}

Routine JetpackDog::DetectorActive() {
    co_await wait::nextFrame();
    detectorSweeping = true;
    if (Animator* a = detectorAnim.get())
        a->setEnabled(true);
}

void JetpackDog::Remove_PowerUp() {
    for (const Ref<ParticleSystem>& s : jetpackSmoke) {
        ParticleSystem* p = s.get();
        if (!p)
            continue;
        GameObject* g = p->gameObject();
        // Detached from the dog, so that the smoke is not destroyed along with it; its removal is
        // timed by its own lifetime instead.
        g->setParent(nullptr, true);
        p->stop();
        g->transform().setLocalScale({1, 1, 1});
        GameObject::destroy(g, p->lifetime.y);
    }
    jetpackSmoke.clear();
}

}  // namespace tobrin
