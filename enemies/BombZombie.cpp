/*
 * Controls a balloon-borne bomb enemy that sinks as the runner advances, then falls and detonates.
 * Messages registered in awake drive it: the start message measures the ground below and fixes the
 * target points, the update message moves it, and trigger contacts decide between stomp, push and
 * blast. The flags falling, detonated, ground and dead are shared by these paths and decide which
 * of them may still act. Blast and coin shower run as routines, so they continue over later frames
 * after the contact that started them.
 */
#include "enemies/BombZombie.h"

#include <cmath>
#include <set>

#include "audio/SoundManager.h"
#include "boot/AssetBundle_Manager.h"
#include "core/GameManager.h"
#include "core/Shake.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/Template.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "player/PlayerController.h"
#include "powerups/PowerUpManager.h"

namespace tobrin {
using namespace platform;

namespace {

// A template of the "scene" bundle; a missing one is told once.
TemplateAsset* sceneTemplate(const std::string& name) {
    // Yields null when the manager is absent, the name is empty or the bundle has no such
    // template, so callers must test it. An empty name is passed over without a warning.
    AssetBundle_Manager* abm = AssetBundle_Manager::instance.get();
    TemplateAsset* t =
        abm && !name.empty() ? abm->Load_GameObject_FromBundle(name, "scene") : nullptr;
    if (!t && !name.empty()) {
        // The set is static and therefore shared by all bombs, which limits the warning to one per
        // name rather than one per bomb.
        static std::set<std::string> told;
        if (told.insert(name).second)
            Log::warning("BombZombie: no template \"" + name + "\" in the \"scene\" bundle");
    }
    return t;
}

// An active destroyer power-up or the invulnerability after a revive shields the runner. A manager
// that does not exist counts as no protection.
bool blastHurts() {
    PowerUpManager* p = PowerUpManager::instance.get();
    GameManager* gm = GameManager::instance.get();
    return !(p && p->IsDestroyerActive()) && !(gm && gm->reviveInmortality);
}

}  // namespace

void BombZombie::registerType() {
    ComponentRegistry::add<BombZombie>("BombZombie");
}

void BombZombie::load(const nlohmann::json& d) {
    ZombieSpecial::load(d);
    Fields f(d);
    f.get("balloonPrefab", balloonPrefab);
    f.get("coinPrefab", coinPrefab);
    groundLayer = LayerMask::fromJson(f.raw("groundLayer"), groundLayer);
    playerLayer = LayerMask::fromJson(f.raw("playerLayer"), playerLayer);
    f.get("killImpulse", killImpulse);
    f.get("explosionRange", explosionRange);
    f.get("fallSpeed", fallSpeed);
    f.get("explosionDelay", explosionDelay);
    f.get("anticipationMargin", anticipationMargin);
    f.get("anticipationHeight", anticipationHeight);
    f.get("explodeCoins", explodeCoins);
    f.get("balloonLifetime", balloonLifetime);
    // Its own objects are found in awake, once the whole tree exists.
    for (const char* key : {"effect", "body", "balloonRend"})
        f.markRead(key);
    pending_ = d;
}

void BombZombie::awake() {
    ZombieSpecial::awake();
    const nlohmann::json d = std::move(pending_);
    pending_ = nullptr;
    auto find = [&](const char* key) -> GameObject* {
        return d.is_object() && d.contains(key)
                   ? Templates::findReference(d, key, gameObject(), "BombZombie")
                   : nullptr;
    };
    effect = find("effect");
    body = find("body");
    if (d.is_object() && d.contains("balloonRend") && d["balloonRend"].is_array())
        for (const auto& path : d["balloonRend"]) {
            // findReference looks a key up in an object, so each array entry is wrapped in a
            // one-key object. Every renderer below the object found is collected, so one entry can
            // add several.
            const nlohmann::json ref = {{"rend", path}};
            if (GameObject* g = Templates::findReference(ref, "rend", gameObject(), "BombZombie"))
                for (Renderer* r : g->getComponentsInChildren<Renderer>(true))
                    balloonRend.emplace_back(r);
        }
    onMessage("Start_Special", [this] { StartSpecial(); });
    onMessage("Update_Special", [this] { UpdateSpecial(); });
    onMessage("Kill_Special", [this] {
        Simulate(true);
        Bounce();
    });
    onMessage("OnTriggerEnter2D",
              [this](const std::any& arg) { OnContact(Collider2D::fromMessage(arg)); });
}

// Fixes the two ends of the descent. With the bomb at x 20, y 9 and ground at y 3, the defaults
// give a release point of x 18 and a lowest height of 7.
void BombZombie::StartSpecial() {
    const Vec3 p = transform().position();
    PlayerController* r = runner();
    playerStartX = r ? r->transform().position().x : p.x;
    zombieStartY = p.y;
    // The ray is limited to groundLayer, so colliders on other layers do not affect the target
    // height.
    if (const RaycastHit2D hit = Physics2D::raycast({p.x, p.y}, {0, -1}, kRayLength, groundLayer)) {
        playerTargetX = hit.point.x - anticipationMargin;
        zombieTargetY = hit.point.y + anticipationHeight;
    } else {
        // Nothing below: it keeps its height and lets go at the same point.
        playerTargetX = p.x - anticipationMargin;
        zombieTargetY = p.y;
    }
    source = gameObject()->getComponent<AudioSource>();
}

void BombZombie::UpdateSpecial() {
    if (detonated || ground || dead)
        return;
    // Once released, the fall speed is set again every frame while the sideways speed is kept.
    if (falling) {
        Simulate(true);
        if (Rigidbody2D* b = rb.get())
            b->setVelocity({b->velocity().x, -fallSpeed});
        return;
    }
    PlayerController* r = runner();
    if (!r)
        return;
    // It sinks in step with the runner's approach.
    const float span = playerTargetX - playerStartX;
    // Progress comes from the runner's position, not from time, so the bomb stops when he stops.
    // For a runner start of 0 and a target of 18, x 9 gives t = 0.5 and, between heights 9 and 7,
    // a height of 8. A zero span releases the bomb at once.
    const float t = span != 0 ? (r->transform().position().x - playerStartX) / span : 1;
    const Vec3 p = transform().position();
    transform().setPosition({p.x, lerp(zombieStartY, zombieTargetY, clamp(t, 0, 1)), 0});
    // Setting falling sends later updates into the branch above, so the release happens once.
    if (t >= 1) {
        SetTrigger("Attack");
        falling = true;
        DropBalloon();
    }
}

// Reached from the release, from contacts and from Bounce, hence the guard flag. If the template
// is missing, the carried balloon is still hidden and only the floating copy is left out.
void BombZombie::DropBalloon() {
    if (balloonDropped)
        return;
    balloonDropped = true;
    GameObject* loose = nullptr;
    if (TemplateAsset* t = sceneTemplate(balloonPrefab))
        loose = Templates::instantiate(t, transform().position(), {0, 0, 0});
    if (loose)
        GameObject::destroy(loose, balloonLifetime);
    for (const Ref<Renderer>& r : balloonRend) {
        Renderer* rend = r.get();
        if (!rend)
            continue;
        rend->visible = false;
        // The balloon that floats off keeps the colours of the one carried, part by part.
        if (GameObject* twin = loose ? loose->findChild(rend->gameObject()->name()) : nullptr)
            if (Renderer* tr = twin->getComponent<Renderer>())
                tr->color = rend->color;
    }
}

void BombZombie::OnContact(Collider2D* other) {
    if (!other)
        return;
    if (PlayerController* r = runnerOf(other)) {
        OnRunner(r, other);
        return;
    }
    if (!isGround(other))
        return;
    SetTrigger("Ground");
    Play(hitGround);
    // A bomb that is already dead still plays its landing but does not go off.
    if (!dead)
        CallDetonation();
    // Landing on the block floor also freezes the bomb and removes its colliders. On other ground
    // it detonates without this.
    if (other->gameObject()->layer() == BlockFloorLayer()) {
        ground = true;
        Simulate(false);
        RemoveColls();
    }
}

// Sorts a touch into stomp, plain contact or push, in that order, so a pushing runner who comes
// down from above counts as a stomp. After death or detonation further touches are ignored.
void BombZombie::OnRunner(PlayerController* r, Collider2D* collider) {
    if (dead || detonated)
        return;
    const Vec3 from = transform().position(), to = collider->transform().position();
    // A runner 1 to the side and 3 above an upright bomb is about 18 degrees off and can stomp it;
    // 2 to the side gives about 34 degrees and cannot. He must also be moving down.
    const float angle = Vec2::angle({to.x - from.x, to.y - from.y}, transform().up());
    Rigidbody2D* runnerBody = r->rb2D.get();
    if (angle < kStompAngle && runnerBody && runnerBody->velocity().y < 0) {
        PlayDeadSound(1);
        Play(bounce);
        Bounce();
        DropAllCoins();
    } else if (!r->pushing) {
        DropBalloon();
        CallDetonation();
    } else {
        PlayDeadSound(1);
        DropBalloon();
        SetTrigger("Push");
        SetVelocity(kPushThrow);
        dead = true;
        DropAllCoins();
    }
}

// Throws no coins itself: OnRunner adds them after a stomp, while the Kill_Special path goes
// without. Setting dead stops UpdateSpecial and keeps the later landing from detonating.
void BombZombie::Bounce() {
    if (PlayerController* r = runner())
        r->Bounce();
    Play(bounce);
    if (PlayerController* r = runner())
        r->Impulse(killImpulse);
    InstanceImpactSprite("BOING", true);
    DropBalloon();
    SetTrigger("Bounce");
    falling = true;
    dead = true;
}

void BombZombie::CallDetonation() {
    if (!detonated)
        startRoutine(Detonation());
}

// Waits out the fuse, shows the blast, then hurts the runner for as long as he is in range within
// a short window. Its first step sets detonated, which blocks further detonations and halts
// UpdateSpecial.
Routine BombZombie::Detonation() {
    detonated = true;
    if (GameObject* e = effect.get()) {
        e->setActive(true);
        // Detached from the bomb, the effect no longer depends on its parent and needs its own
        // removal, by default after 0.15 + 3 = 3.15 s.
        e->setParent(nullptr, true);
        GameObject::destroy(e, explosionDelay + kEffectLifetime);
    }
    co_await wait::realSeconds(explosionDelay);
    // Kill_Special can still kill the bomb during the wait. The blast goes ahead regardless, with
    // the death sound added.
    if (dead)
        PlayDeadSound(kDeadVolume);
    InstanceImpactSprite("BOOM", true);
    if (GameManager* gm = GameManager::instance.get(); gm && gm->camShake)
        gm->camShake->StartShake();
    if (GameObject* b = body.get())
        b->setActive(false);
    const double end = Time::time() + kBlastWindow;
    // The window is cut short when play ends. There is no exit after a hit, so each frame in range
    // counts in hurts, sets the upward speed again and draws a new sign for the push.
    while (Time::time() < end && GameManager::instance && GameManager::instance->inGame) {
        const Vec3 p = transform().position();
        PlayerController* r = runner();
        if (r && blastHurts() &&
            Physics2D::overlapCircle({p.x, p.y}, explosionRange, playerLayer)) {
            ++hurts;
            r->velocityV = kHurtForceY;
            r->SlowDown(Random::global().range(0, 2) == 0 ? kHurtPush : -kHurtPush);
            if (SoundManager* s = SoundManager::instance.get())
                s->PlayVoice("Dañar", "Tobrin", true);
        }
        co_await wait::nextFrame();
    }
}

void BombZombie::DropAllCoins() {
    if (specialType == SpecialType::Poppins && explodeCoins)
        startRoutine(CoinBursts());
}

// The first burst comes at once, the others after 0.3 s and 0.6 s, making 24 coins if every copy
// succeeds.
Routine BombZombie::CoinBursts() {
    for (int burst = 0; burst < kCoinBursts; ++burst) {
        if (burst > 0)
            co_await wait::realSeconds(kCoinBurstGap);
        CoinBurst();
    }
}

void BombZombie::CoinBurst() {
    TemplateAsset* t = sceneTemplate(coinPrefab);
    if (!t)
        return;
    // Read anew for each burst, so later coins start from wherever the bomb has moved to.
    const Vec3 at = transform().position(), rotation = transform().eulerAngles();
    for (int i = 0; i < kCoinsPerBurst; ++i) {
        GameObject* coin = Templates::instantiate(t, at, rotation, gameObject()->parent());
        if (!coin)
            continue;
        ++coinsThrown;
        // A body already on the coin is used, and one is added only if it has none, since the
        // impulse needs it.
        Rigidbody2D* b = coin->getComponent<Rigidbody2D>();
        if (!b)
            b = coin->addComponent<Rigidbody2D>();
        // Eight coins are spaced 45 degrees apart in a full ring. Coin 0 goes right with (5, 0),
        // coin 1 gets about (3.54, 3.54) and coin 2 goes straight up.
        const float a = static_cast<float>(i) * (360.0f / kCoinsPerBurst) * kDegToRad;
        b->addForce(Vec2{std::cos(a), std::sin(a)} * kCoinImpulse, ForceMode2D::Impulse);
    }
}

}  // namespace tobrin
