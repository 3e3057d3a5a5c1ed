/*
 * Takes a mine from idle to blast. load reads the tuning; awake finds the parts, starts the
 * blinking and draws the push direction. update polls the detection circle and starts Detonate,
 * which sets `detonated`, the flag that ends both the polling and the blinking. After its delay
 * Detonate calls Hurt once a frame until the blast window closes or the run stops.
 */
#include "level/Mine.h"

#include "audio/SoundManager.h"
#include "core/GameManager.h"
#include "core/Shake.h"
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

namespace tobrin {
using namespace platform;

std::vector<Mine*> Mine::inScene() {
    Engine* engine = Engine::current();
    return engine ? engine->all<Mine>() : std::vector<Mine*>{};
}

namespace {

bool destroyerActive() {
    PowerUpManager* p = PowerUpManager::instance.get();
    return p && p->IsDestroyerActive();
}

}  // namespace

void Mine::registerType() {
    ComponentRegistry::add<Mine>("Mine");
}

void Mine::load(const nlohmann::json& d) {
    Component::load(d);
    Fields f(d);
    f.get("detectionRange", detectionRange);
    f.get("explosionRange", explosionRange);
    // The offset is read as a Vec3, starting from the current value, and its z is dropped.
    Vec3 o{detectionOffset.x, detectionOffset.y, 0};
    f.getVec3("detectionOffset", o);
    detectionOffset = {o.x, o.y};
    f.get("minExplosionDelay", minExplosionDelay);
    f.get("hurtForceX1", hurtForceX1);
    f.get("hurtForceX2", hurtForceX2);
    f.get("hurtForceY", hurtForceY);
    detonationLayer = LayerMask::fromJson(f.raw("detonationLayer"), detonationLayer);
    hurtLayer = LayerMask::fromJson(f.raw("hurtLayer"), hurtLayer);
    f.getColor("explosionMaterial", explosionMaterial);
    f.getColor("originalMat", originalMat);
    f.getColor("idleMat", idleMat);
    // Its own objects are found in awake, once the whole tree exists.
    for (const char* key : {"effect", "body", "rend"})
        f.markRead(key);
    pending_ = d;
}

void Mine::awake() {
    const nlohmann::json d = std::move(pending_);
    pending_ = nullptr;
    auto find = [&](const char* key) -> GameObject* {
        return d.is_object() && d.contains(key)
                   ? Templates::findReference(d, key, gameObject(), "Mine")
                   : nullptr;
    };
    effect = find("effect");
    body = find("body");
    if (GameObject* g = find("rend"))
        rend = g->getComponent<Renderer>();
    if (rend)
        startRoutine(IdleBlink());
    SeedManager* seeds = SeedManager::instance.get();
    // Without a seed manager or a draw the direction is 0. With the default forces, 0 makes Push
    // return -6.5 and any other value 6.5.
    const auto f = seeds ? seeds->GetRandom(0, 2, "Mine Direction") : std::nullopt;
    forward = f ? *f : 0;
}

Vec2 Mine::center() const {
    const Vec3 p = transform().position();
    return {p.x + detectionOffset.x, p.y + detectionOffset.y};
}

void Mine::update() {
    if (!detonated && Physics2D::overlapCircle(center(), detectionRange, detonationLayer))
        CallDetonate();
}

void Mine::CallDetonate() {
    if (!detonated)
        startRoutine(Detonate());
}

Routine Mine::IdleBlink() {
    while (!detonated) {
        // Real time, so the blinking goes on at the same pace while game time is slowed.
        co_await wait::realSeconds(kBlinkPeriod);
        // The mine may have blown during the wait; without this second check the blink would paint
        // over the explosion colour.
        if (detonated || !rend)
            break;
        rend->color = rend->color == idleMat ? originalMat : idleMat;
    }
}

Routine Mine::Detonate() {
    if (detonated)
        co_return;
    // Set before the first wait, so a second Detonate, started directly or through CallDetonate,
    // leaves at once and the explosion is counted once.
    detonated = true;
    GameManager* gm = GameManager::instance.get();
    if (gm)
        gm->stats.minesExploded += 1;
    if (rend)
        rend->color = explosionMaterial;
    if (effect)
        effect->setActive(true);
    if (gm && gm->camShake)
        gm->camShake->StartShake();
    if (body)
        body->setActive(false);
    co_await wait::realSeconds(minExplosionDelay);
    // The delay above runs in real time but this window in game time: at a time scale of 0.5 the
    // 0.1 s window lasts 0.2 s of real time.
    const double end = Time::time() + kBlastWindow;
    while (Time::time() < end && GameManager::instance && GameManager::instance->inGame) {
        Hurt();
        co_await wait::nextFrame();
    }
}

void Mine::Hurt() {
    GameManager* gm = GameManager::instance.get();
    if (destroyerActive() || (gm && gm->reviveInmortality))
        return;
    Collider2D* hit = Physics2D::overlapCircle(center(), explosionRange, hurtLayer);
    if (!hit)
        return;
    if (TobrinFollower_Friend* f =
            hit->gameObject()->getComponentInParent<TobrinFollower_Friend>()) {
        // The friend's slow-down by 4 and its hurt sound arrive with the friend companion.
        (void)f;
        return;
    }
    // Whatever else `hurtLayer` lets through is taken for the runner, so that mask decides what
    // can set off the push.
    PlayerController* runner = PlayerController::instance.get();
    if (!runner)
        return;
    // Runs again on each blast frame that still finds a hit, so one mine can raise `hurts` several
    // times. The upward speed is set and not added, so repeats don't pile it up.
    ++hurts;
    runner->velocityV = hurtForceY;
    // Draws from 0 to 75 choose "Dañar", higher ones "Bomba".
    const bool damage = Random::global().range(0, 100) < kDamageVoiceChance;
    if (SoundManager::instance)
        SoundManager::instance->PlayVoice(damage ? "Dañar" : "Bomba", "Tobrin", true);
    runner->SlowDown(Push());
}

}  // namespace tobrin
