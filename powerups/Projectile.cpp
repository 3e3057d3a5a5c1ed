/*
 * Flies a rocket and decides what it hits. Each update sends a movement message, then, until the
 * rocket has detonated, tests its box against two layer masks: tagged enemies on the attackable
 * one are killed, and an overlap on the detonation one sets the rocket off. Movement and
 * detonation are picked by joining a prefix to the name of an enumeration value, which must match
 * a handler bound in awake. Once detonated, the rocket goes on moving but no longer looks for
 * hits, and a routine destroys it after the next frame.
 */
#include "powerups/Projectile.h"

#include <cmath>
#include <vector>

#include "audio/SoundManager.h"
#include "boot/AssetBundle_Manager.h"
#include "core/GameManager.h"
#include "core/Shake.h"
#include "economy/AchievementsManager.h"
#include "enemies/EnemyHit.h"
#include "enemies/Zombie.h"
#include "enemies/ZombieSpecial.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/Template.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/ParticleSystem.h"

namespace tobrin {
using namespace platform;

namespace {

constexpr const char* kSmokePath = "Effects/Smoke A";
constexpr float kPitchMargin = 0.1f;

Vec2 flat(Vec3 v) {
    return {v.x, v.y};
}

}  // namespace

void Projectile::registerType() {
    ComponentRegistry::add<Projectile>("Projectile");
}

void Projectile::load(const nlohmann::json& d) {
    Component::load(d);
    Fields f(d);
    if (f.has("info"))
        info.Load(f.raw("info"));
    f.get("explosionPrefab", explosionPrefab);
    f.get("onomatopeya", onomatopeya);
}

void Projectile::awake() {
    // These strings must equal the prefix plus what ProjectileInfo::Name returns, so a new
    // movement or attack needs its handler bound here too.
    onMessage("Movement_Direct", [this] { Movement_Direct(); });
    onMessage("Movement_Homing", [this] { Movement_Homing(); });
    onMessage("Movement_Parabola", [this] { Movement_Parabola(); });
    onMessage("Detonation_Impact", [this] { Detonation_Impact(); });
    onMessage("Detonation_Explosion", [this] { Detonation_Explosion(); });
}

void Projectile::update() {
    gameObject()->sendMessage("Movement_" + ProjectileInfo::Name(info.movement));
    // Without this test the blast would repeat in the frames between detonation and destruction.
    if (!detonated)
        DetectDetonation();
}

void Projectile::Movement_Direct() {
    // The z rotation is the heading. At 0 degrees, speed 12 and a frame of 0.02 s, the step is
    // 0.24 along x and 0 along y.
    const float a = transform().eulerAngles().z * kDegToRad;
    const float step = info.speed * Time::deltaTime();
    transform().translate({std::cos(a) * step, std::sin(a) * step, 0});
}

bool Projectile::KillZombieOf(Collider2D* collider, const std::string& word) {
    return EnemyHit::Of(collider->gameObject()).Kill(word, [this] { GainKill(); });
}

void Projectile::DetectDetonation() {
    const Vec2 centre = flat(transform().position());
    const float angle = transform().eulerAngles().z;
    // Brings colliders up to date with transforms moved this frame, so the queries below see
    // current positions.
    Physics2D::syncTransforms();
    // Read before the kills, so nothing a kill changes on a collider can alter whether the rocket
    // goes off.
    const bool hitDetonator =
        Physics2D::overlapBox(centre, info.overlap, angle, info.detonationLayers) != nullptr;
    for (Collider2D* c :
         Physics2D::overlapBoxAll(centre, info.overlap, angle, info.attackableLayers))
        if (EnemyHit::Tagged(c->gameObject()))
            KillZombieOf(c, onomatopeya);
    if (!hitDetonator)
        return;
    detonated = true;
    // With Impact the handler is empty, and the box kills above are the whole effect.
    gameObject()->sendMessage("Detonation_" + ProjectileInfo::Name(info.attack));
    startRoutine(DestroyDelay());
}

void Projectile::Detonation_Explosion() {
    GameManager* gm = GameManager::instance.get();
    if (Shake* shake = gm ? gm->camShake.get() : nullptr)
        shake->StartShake();
    if (SoundManager* s = SoundManager::instance.get(); s && !info.explosionSound.empty())
        s->PlaySound(info.explosionSound, 1, kPitchMargin);
    AssetBundle_Manager* abm = AssetBundle_Manager::instance.get();
    // A missing manager or template costs only the visual: a warning is logged and the kills below
    // still run.
    if (TemplateAsset* t =
            abm ? abm->Load_GameObject_FromBundle(explosionPrefab, "scene") : nullptr)
        Templates::instantiate(t, transform().position(), {0, 0, 0});
    else
        Log::warning("projectile: no explosion template \"" + explosionPrefab + "\"");
    const Vec3 here = transform().position();
    for (Collider2D* c :
         Physics2D::overlapCircleAll(flat(here), info.explosionRadius, info.attackableLayers)) {
        GameObject* g = c->gameObject();
        if (Zombie* z = g->getComponentInParent<Zombie>()) {
            KillZombieOf(c, Zombie::GetOnomatopeya());
            // The result of the kill is not consulted, so a zombie the box had already killed is
            // still thrown, unless it is marked as impulsed.
            if (!z->beenImpulsed)
                z->Impulse(here.x);
        } else {
            // A collider with no Zombie on it or above it is tried with the other word and gets no
            // impulse.
            KillZombieOf(c, ZombieSpecial::GetOnomatopeya());
        }
    }
}

Routine Projectile::DestroyDelay() {
    co_await wait::nextFrame();
    if (GameObject* smoke = gameObject()->findChild(kSmokePath)) {
        // Detached first, since a child would be destroyed together with the rocket and its trail
        // would vanish at once.
        smoke->setParent(nullptr, true);
        float linger = 0;
        for (ParticleSystem* p : smoke->getComponentsInChildren<ParticleSystem>(true)) {
            p->stop();
            // The smoke object stays for the largest lifetime.y among its systems: 0.8 and 1.5
            // give 1.5 seconds.
            linger = std::max(linger, p->lifetime.y);
        }
        GameObject::destroy(smoke, linger);
    }
    GameObject::destroy(gameObject());
}

// Handed to EnemyHit as the kill callback; one call advances the run's counter and all three
// achievements.
void Projectile::GainKill() {
    if (GameManager* gm = GameManager::instance.get())
        gm->stats.rocketDogKills += 1;
    for (const char* a : {"Laika", "Canine Fury", "Eat This"})
        AchievementsManager::Increment(a);
}

}  // namespace tobrin
