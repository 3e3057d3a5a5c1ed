#include "level/Coin.h"

#include "economy/DailyRewardManager.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "audio/SoundManager.h"
#include "core/GameManager.h"
#include "economy/AchievementsManager.h"
#include "level/CoinContainer.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/Template.h"
#include "platform/render/Animator.h"
#include "platform/render/Camera.h"
#include "platform/render/Display.h"
#include "player/PlayerController.h"
#include "powerups/PowerUpManager.h"

namespace tobrin {
using namespace platform;

namespace {

constexpr float kMinSpinWidth = 0.15f;  // the look never turns thinner than this
constexpr float kOutOfViewMargin = 4;   // units beyond a view's width past the edge

PlayerController* runner() {
    return PlayerController::instance.get();
}

// The main camera's reach along x this frame, worked out by the first coin that asks.
struct ViewReach {
    const Engine* engine = nullptr;
    uint64_t frame = 0;
    uint64_t cameraChanges = 0;
    bool known = false;
    bool camera = false;
    float x = 0, half = 0, parallax = 0;
};

const ViewReach& viewReach() {
    static ViewReach r;
    const Engine* engine = Engine::current();
    if (r.known && r.engine == engine && r.frame == Time::frameCount() &&
        r.cameraChanges == Camera::changeCount())
        return r;
    r = ViewReach{engine, Time::frameCount(), Camera::changeCount(), true};
    if (const Camera* cam = Camera::main()) {
        r.camera = true;
        r.x = cam->transform().position().x;
        r.half = cam->halfExtents(Display::screenSize()).x;
        r.parallax = cam->parallax;
    }
    return r;
}

// Whether a point is so far from the main camera's view that nothing drawn there can be seen
// this frame: more than a whole view's width beyond its edge, so that the camera's own move
// later in the frame cannot bring it in. False when there is no camera.
bool farOutOfView(Vec3 at) {
    const ViewReach& r = viewReach();
    if (!r.camera)
        return false;
    // Layers behind the plane show a wider stretch of the world when there is parallax.
    const float widen = r.parallax > 0 ? std::max(0.25f, 1.0f + r.parallax * at.z) : 1.0f;
    return std::abs(at.x - r.x) > 3 * r.half * widen + kOutOfViewMargin;
}

void hideRenderers(GameObject* g) {
    for (Renderer* r : g->getComponents<Renderer>())
        r->visible = false;
    for (size_t i = 0; i < g->childCount(); ++i)
        hideRenderers(g->child(i));
}

// The HUD's jingle for a coin or a gem.
void jingle(bool gem) {
    if (SoundManager* s = SoundManager::instance.get())
        s->PlaySound(gem ? "HudGemWin" : "HudCoinWin", 1, 0);
}

}  // namespace

void Coin::registerType() {
    ComponentRegistry::add<Coin>("Coin");
}

void Coin::load(const nlohmann::json& d) {
    Component::load(d);
    platform::Fields f(d);
    f.get("value", value);
    f.get("gem", gem);
    f.get("playerRange", playerRange);
    f.get("speedToPlayer", speedToPlayer);
    f.get("spinSpeed", spinSpeed);
    // The looks and effects are found in awake, once the whole tree exists.
    for (const char* key : {"sprite", "gemSprite", "coinEffect", "gemEffect"})
        f.markRead(key);
    pending_ = d;
}

void Coin::awake() {
    const nlohmann::json d = std::move(pending_);
    pending_ = nullptr;
    GameObject* self = gameObject();
    auto find = [&](const char* key) -> GameObject* {
        return d.is_object() && d.contains(key) ? Templates::findReference(d, key, self, "Coin")
                                                : nullptr;
    };
    if (GameObject* g = find("sprite")) {
        coinLook_ = g;
        sprite = g->getComponent<Renderer>();
    }
    gemLook_ = find("gemSprite");
    if (GameObject* g = find("coinEffect"))
        coinEffect = g->getComponent<ParticleSystem>();
    if (GameObject* g = find("gemEffect"))
        gemEffect = g->getComponent<ParticleSystem>();
}

void Coin::start() {
    showLook();
    if (PlayerController* p = runner()) {
        const Vec3 a = transform().position();
        const Vec3 b = p->transform().position();
        if (std::hypot(a.x - b.x, a.y - b.y) <= kGuardRange)
            startRoutine(PickupGuard());
    }
}

Routine Coin::PickupGuard() {
    canPickup = false;
    co_await wait::realSeconds(kGuardSeconds);
    canPickup = true;
}

void Coin::update() {
    // The world position is built once a frame: turning the look (a child) does not move it.
    std::optional<Vec3> here;
    auto position = [&] {
        if (!here)
            here = transform().position();
        return *here;
    };
    if (picked)
        return;  // a taken coin neither turns nor flies
    // The spin only changes how the look is drawn (it carries renderers alone) and depends on
    // nothing but the time and the coin's position: a coin far out of view skips it, and gets
    // the very same width in the first frame it comes near.
    if (spinSpeed > 0 && !farOutOfView(position()))
        if (GameObject* look = gem ? gemLook_.get() : coinLook_.get()) {
            const float turn = Time::time() * spinSpeed + position().x * 0.1f;
            const Vec3 s = look->transform().localScale();
            const float w = std::max(kMinSpinWidth, std::abs(std::cos(turn * 360 * kDegToRad)));
            look->transform().setLocalScale({w, s.y, s.z});
        }
    if (!canPickup)
        return;
    PlayerController* p = runner();
    if (!p)
        return;
    const Vec3 at = position();
    const Vec3 target = p->transform().position();
    const Vec3 to = target - at;
    const float distance = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
    if (!magnetActive && distance <= playerRange)
        if (PowerUpManager* m = PowerUpManager::instance.get(); m && m->IsPowerUpActive("Magnet"))
            magnetActive = true;
    if (!magnetActive || distance <= 0)
        return;
    const float step = speedToPlayer * Time::deltaTime();
    transform().setPosition(step >= distance ? target : at + to * (step / distance));
}

void Coin::Pickup() {
    if (picked || !canPickup)
        return;
    picked = true;
    GameManager* gm = GameManager::instance.get();
    if (gem) {
        if (DailyRewardManager* daily = DailyRewardManager::instance.get())
            daily->CallTakeGem();
        releaseEffect(gemEffect.get());
        if (gm)
            gm->TakeGem(value);
        jingle(true);
        for (const char* a : {"Treasure Hunter", "Gem Maniac", "See You At Forbes"})
            AchievementsManager::Increment(a);
    } else {
        releaseEffect(coinEffect.get());
        if (gm)
            gm->TakeCoin(value);
        jingle(false);
        if (GameObject* parent = gameObject()->parent())
            if (CoinContainer* c = parent->getComponent<CoinContainer>())
                c->CoinUpdate();
    }
    hideSprite();
    gameObject()->setActive(false);
}

void Coin::DestoyCoin() {
    if (picked)
        return;
    picked = true;
    canPickup = false;
    releaseEffect(coinEffect.get());
    hideSprite();
}

void Coin::SetGem(bool isGem) {
    gem = isGem;
    showLook();
    if (Animator* a = gameObject()->getComponent<Animator>())
        a->setBool("Gem", isGem);
}

void Coin::showLook() {
    GameObject* coinLook = coinLook_.get();
    GameObject* gemLook = gemLook_.get();
    if (!gemLook)
        return;  // one look for both
    if (coinLook)
        coinLook->setActive(!gem);
    gemLook->setActive(gem);
    GameObject* shown = gem ? gemLook : coinLook;
    sprite = shown ? shown->getComponent<Renderer>() : nullptr;
}

void Coin::hideSprite() {
    if (Renderer* r = sprite.get())
        hideRenderers(r->gameObject());
}

void Coin::releaseEffect(ParticleSystem* effect) {
    if (!effect)
        return;
    GameObject* g = effect->gameObject();
    g->setParent(nullptr, true);
    effect->play();
    GameObject::destroy(g, kEffectSeconds);
}

}  // namespace tobrin
