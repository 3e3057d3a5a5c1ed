/*
 * Breaks an obstacle once and plays out what follows. load keeps the raw JSON and awake turns it
 * into references to the parts. Impact is the one step from standing to broken: it sets
 * `impacted`, after which UpdateSolid holds the solid part off, update spins the debris body and
 * RemoveTransparancy fades the renderers. Until then update may also slow the game near a tutorial
 * obstacle, through the same global time scale that a pause relies on.
 */
#include "level/Obstacle.h"

#include "core/WordSprite.h"

#include <algorithm>

#include "audio/SoundManager.h"
#include "core/CameraGroupTrack.h"
#include "core/GameManager.h"
#include "core/Shake.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/Template.h"
#include "player/PlayerController.h"
#include "powerups/PowerUpManager.h"
#include "tools/TutorialManager.h"

namespace tobrin {
using namespace platform;

namespace {

// Takes an object's own renderers before those of its children, down the whole tree.
void collectRenderers(GameObject* g, std::vector<Ref<Renderer>>& out) {
    for (Renderer* r : g->getComponents<Renderer>())
        out.emplace_back(r);
    for (size_t i = 0; i < g->childCount(); ++i)
        collectRenderers(g->child(i), out);
}

bool tutorialIn(TutorialManager::TutorialPhase phase) {
    // Playing() has to be tested first, since the instance is dereferenced right after it.
    return TutorialManager::Playing() && TutorialManager::instance->tutorialPhase == phase;
}

}  // namespace

void Obstacle::registerType() {
    ComponentRegistry::add<Obstacle>("Obstacle");
}

void Obstacle::load(const nlohmann::json& d) {
    Component::load(d);
    Fields f(d);
    f.get("dontShake", dontShake);
    f.get("removeRend", removeRend);
    f.get("soundEffectVolume", soundEffectVolume);
    f.get("soundEffect", soundEffect);
    f.get("soundEffectList", soundEffectList);
    f.get("hitEvent", hitEvent);
    // Its own objects are found in awake, once the whole tree exists.
    for (const char* key :
         {"rb", "effect", "solid", "onomatopeyaPoint", "renderers", "removeEffects"})
        f.markRead(key);
    pending_ = d;
}

void Obstacle::awake() {
    col = gameObject()->getComponent<Collider2D>();
    const nlohmann::json d = std::move(pending_);
    pending_ = nullptr;
    GameObject* self = gameObject();
    auto find = [&](const char* key) -> GameObject* {
        return d.is_object() && d.contains(key) ? Templates::findReference(d, key, self, "Obstacle")
                                                : nullptr;
    };
    if (GameObject* g = find("rb"))
        rb = g->getComponent<Rigidbody2D>();
    if (GameObject* g = find("effect"))
        effect = g->getComponent<ParticleSystem>();
    if (GameObject* g = find("solid")) {
        solid = g->getComponent<Collider2D>();
        // This only warns: a trigger collider is still kept as `solid`.
        if (!solid || solid->isTrigger())
            Log::warning("Obstacle " + self->name() + ": its \"solid\" needs a solid collider");
    }
    onomatopeyaPoint = find("onomatopeyaPoint");
    renderers.clear();
    // A given list replaces the search, even an empty one, which leaves no renderers to hide or
    // fade. Without a list the whole tree is collected.
    if (d.is_object() && d.contains("renderers") && d["renderers"].is_array()) {
        for (const auto& path : d["renderers"]) {
            GameObject* g = path.is_string() ? self->findChild(path.get<std::string>()) : nullptr;
            if (Renderer* r = g ? g->getComponent<Renderer>() : nullptr)
                renderers.emplace_back(r);
            else
                Log::warning("Obstacle: no renderer at " + path.dump());
        }
    } else {
        collectRenderers(self, renderers);
    }
    if (d.is_object() && d.contains("removeEffects") && d["removeEffects"].is_array())
        for (const auto& path : d["removeEffects"]) {
            GameObject* g = path.is_string() ? self->findChild(path.get<std::string>()) : nullptr;
            if (ParticleSystem* p = g ? g->getComponent<ParticleSystem>() : nullptr)
                removeEffects.emplace_back(p);
        }
}

void Obstacle::Get() {
    if (!rb)
        return;
    // The search keeps a renderer from being listed twice, so calling Get again changes nothing.
    if (Renderer* r = rb->gameObject()->getComponent<Renderer>())
        if (std::none_of(renderers.begin(), renderers.end(),
                         [r](const Ref<Renderer>& x) { return x.get() == r; }))
            renderers.emplace_back(r);
}

void Obstacle::fixedUpdate() {
    // Done here as well as in update, so the collider need not wait for the next frame to follow a
    // change of state.
    UpdateSolid();
}

void Obstacle::UpdateSolid() {
    Collider2D* c = solid.get();
    if (!c)
        return;
    const PowerUpManager* p = PowerUpManager::instance.get();
    // Worked out afresh each time, so the part comes back on when a destroyer form ends, but not
    // once the obstacle is broken.
    const bool stands = !impacted && !(p && p->IsDestroyerActive());
    if (c->enabled() != stands)
        c->setEnabled(stands);
}

void Obstacle::update() {
    UpdateSolid();
    TutorialSlowMotion();
    if (impacted && rb) {
        // `rotation` is a turning speed, not an angle. It starts at 0 and falls by 200 a second,
        // so after half a second it is -100 and the debris keeps turning faster.
        rotation -= kSpinDecay * Time::deltaTime();
        Transform& t = rb->transform();
        Vec3 e = t.eulerAngles();
        e.z += rotation * Time::deltaTime();
        t.setEulerAngles(e);
    }
}

void Obstacle::TutorialSlowMotion() {
    if (!tutorialIn(TutorialManager::TutorialPhase::ShortJump) || !tutorialObstacle || surpassed ||
        impacted)
        return;
    PlayerController* runner = PlayerController::instance.get();
    GameManager* gm = GameManager::instance.get();
    if (!runner)
        return;
    const bool paused = gm && gm->pauseState;
    // Leaves the time scale alone during a pause, or the game would start moving behind the pause.
    auto restore = [paused] {
        if (!paused && Time::timeScale() != 1)
            Time::setTimeScale(1);
    };
    const float x = transform().position().x;
    const float runnerX = runner->transform().position().x;
    // Passing counts once the runner is back on the ground beyond the obstacle, not while still in
    // the air. Leaving the ShortJump phase then ends the slow motion for other obstacles too.
    if (runner->groundedGround && runnerX > x) {
        surpassed = true;
        endDeltaTime = true;
        TutorialManager::instance->tutorialPhase = TutorialManager::TutorialPhase::Wait;
        restore();
        return;
    }
    // Once the jump has been asked for, this obstacle no longer slows time, even with the runner
    // still close.
    if (endDeltaTime) {
        restore();
        return;
    }
    distance = std::abs(x - runnerX);
    if (distance > 4) {
        restore();
    } else if (paused) {
        Time::setTimeScale(0);
    } else if (runner->pendingJump) {
        Time::setTimeScale(1);
        endDeltaTime = true;
    } else {
        // Slows time in step with the distance: 4 gives 1, 3 gives 0.5, and 2 or less gives 0,
        // where the game stands still until a jump is pending.
        pauseValue = std::max(0.0f, (distance - 2) * 0.5f);
        Time::setTimeScale(pauseValue);
    }
}

void Obstacle::Impact() {
    GameManager* gm = GameManager::instance.get();
    if (impacted || !gm || !gm->inGame)
        return;
    // Set before any effect, so a further call, even one made from the hit message below, returns
    // at the top.
    impacted = true;
    ++impacts;
    const float x = transform().position().x;
    CameraGroupTrack* group = CameraGroupTrack::instance.get();
    // Sound and shake depend on the camera group seeing the obstacle, and no group counts as
    // unseen. The rest of the break happens either way.
    heard = group && group->I_Can_See(x);
    if (heard) {
        lastSound = soundEffect;
        // The list is a fallback: one of its sounds is drawn when no single sound is set.
        if (lastSound.empty() && !soundEffectList.empty())
            lastSound = soundEffectList[static_cast<size_t>(
                Random::global().range(0, static_cast<int32_t>(soundEffectList.size())))];
        if (!lastSound.empty() && SoundManager::instance)
            SoundManager::instance->PlaySound(lastSound, 1, 0.1f);
        if (!dontShake && gm->camShake)
            gm->camShake->StartShake();
    }
    for (const Ref<ParticleSystem>& p : removeEffects)
        if (p)
            p->stop();
    if (rb) {
        // Simulation goes on before the impulse, which throws the debris towards negative x and
        // up. The fade is started here too, so an obstacle without a debris body does not fade.
        rb->setSimulated(true);
        const float ix = Random::global().range(-2.5f, -1.5f);
        const int32_t iy = Random::global().range(9, 11);
        rb->addForce({ix, static_cast<float>(iy)}, ForceMode2D::Impulse);
        startRoutine(RemoveTransparancy());
    }
    if (effect) {
        // Being inside this branch, `removeRend` has no effect on an obstacle without a break
        // effect.
        if (removeRend)
            for (const Ref<Renderer>& r : renderers)
                if (r)
                    r->visible = false;
        if (gameObject()->name() == "Ladder Piece" && gameObject()->childCount() > 0)
            gameObject()->child(0)->setActive(false);
        effect->play();
    }
    if (col)
        col->setEnabled(false);
    // Switched off at once rather than at the next UpdateSolid, so the broken part stops holding
    // the runner up right away.
    if (solid)
        solid->setEnabled(false);
    if (onomatopeyaPoint)
        WordSprite::Show("CRASH", onomatopeyaPoint->transform().position());
    // Sent last, so whoever receives it finds the obstacle already broken and its colliders off.
    if (!hitEvent.empty())
        gameObject()->sendMessage(hitEvent);
}

Routine Obstacle::RemoveTransparancy() {
    float t = 1;
    co_await wait::nextFrame();
    while (true) {
        // At 1.25 a second the fade from 1 to 0 takes 0.8 s of game time, longer while time is
        // slowed.
        t -= kFadeRate * Time::deltaTime();
        for (const Ref<Renderer>& r : renderers)
            if (Renderer* rend = r.get()) {
                rend->color = {0, 0, 0, std::clamp(t, 0.0f, 1.0f)};  // the debris fades in black
                rend->renderQueue = 5000;
            }
        // Tested after the colours are written, so the last pass leaves the renderers at zero
        // alpha; the clamp above covers a step that goes below 0.
        if (t <= 0)
            break;
        co_await wait::nextFrame();
    }
    co_await wait::nextFrame();
}

}  // namespace tobrin
