// GameManager: the speed model, distance and meters, zone changes and the run's counters.
#include "core/GameManager.h"
#include "platform/core/Layers.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiText.h"

#include <algorithm>
#include <cmath>

#include "audio/SoundManager.h"
#include "core/CameraGroupTrack.h"
#include "core/GameManager.Shared.h"
#include "haptics/OWOTCPClient.h"
#include "haptics/VestSensations.h"
#include "level/BlockManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Template.h"
#include "player/PlayerController.h"
#include "player/TobrinFollower_Friend.h"
#include "tools/FrameTrace.h"
#include "tools/TutorialManager.h"

namespace tobrin {
using namespace platform;

using namespace game_manager;

// ---- Speed, distance and counters ----

void GameManager::IncrementGameVelocity() {
    // Runs after CheckPlayerPosition in update, so a camera speed raised here reaches a stable
    // runner on the next frame.
    FrameTrace::note("GameManager.IncrementGameVelocity");
    PlayerController* runner = playerRunner.get();
    CameraGroupTrack* g = cameraGroup.get();
    if (inGame && runner && g) {
        // The tutorial holds the ramp still, while the scaling below is still refreshed from the
        // current speed.
        if (!TutorialManager::Playing()) {
            const float step = incrementalTimeSpeed * Time::deltaTime();
            // The cap is tested before the step is added, so the value can end above the maximum
            // by less than one step.
            if (g->cameraVelocity < maxPlayerVelocity)
                g->cameraVelocity += step;
            if (g->cameraAcceleration < maxPlayerVelocity)
                g->cameraAcceleration += step;
            if (currentPushScaling < maxPushScaling)
                currentPushScaling += pushScalingTimeModifier * Time::deltaTime();
        }
        // 1 at the run's initial speed and 2 at the maximum: with 9 and 18, a speed of 13.5 gives
        // 1.5. The two bounds must differ.
        runner->timeForceScaling = (currentVelocityH - initialPlayerVelocity) /
                                       (maxPlayerVelocity - initialPlayerVelocity) +
                                   1;
    }
    // These limits are written outside a run too, so the zero speed set during bring-up holds the
    // runner and his companions. A pushing runner gets extra room to catch up: 10 becomes 15 at a
    // multiplier of 1.5.
    if (runner)
        runner->maxVelocityH = currentVelocityH * (runner->pushing ? recoverMultiplier : 1.0f);
    if (TobrinFollower_Friend* f = currentFriend.get())
        f->maxVelocityH = currentVelocityH;
    for (Ref<TobrinFollower>& pet : pets)
        if (TobrinFollower* p = pet.get())
            p->maxVelocityH = currentVelocityH;
}

// Compares the runner with the camera group's front and back lines to choose his speed and the
// horde's, then tests for a catch or a fall. Without a horde its position is taken as the
// runner's.
void GameManager::CheckPlayerPosition() {
    FrameTrace::note("GameManager.CheckPlayerPosition");
    PlayerController* runner = playerRunner.get();
    CameraGroupTrack* g = cameraGroup.get();
    if (!inGame || !runner || !g || !g->frontPosition || !g->backPosition)
        return;
    const Vec3 rp = runner->transform().position();
    GameObject* horde = g->horde.get();
    const Vec3 hp = horde ? horde->transform().position() : rp;
    const float frontX = g->frontPosition->transform().position().x;
    const float backX = g->backPosition->transform().position().x;

    runner->stablePosition = rp.x >= frontX - kStableTolerance;
    if (runner->stablePosition) {
        // A push keeps the speed it has; only an unpushed runner is tied to the camera's speed.
        if (!runner->pushing) {
            currentVelocityH = g->cameraVelocity;
            playerAcceleration = g->cameraAcceleration;
            const float veryFrontX =
                g->veryFrontPosition ? g->veryFrontPosition->transform().position().x : frontX;
            runner->veryForward = rp.x >= veryFrontX;
            if (runner->veryForward) {
                const float middle = (frontX + veryFrontX) / 2;
                const float step = Time::deltaTime();
                // Eases him back at one unit per second, landing exactly on the middle when within
                // a step. With lines at 10 and 14, a runner at 14 moves to 13.98 in a 0.02 s
                // frame, and the pull ends there because he is behind the very front line again.
                const float x = rp.x - middle > step
                                    ? rp.x - step
                                    : (rp.x - middle < -step ? rp.x + step : middle);
                runner->transform().setPosition({x, rp.y, rp.z});
            }
        }
        // Without a farthest point the horde is compared with itself, so the slow multiplier
        // applies.
        const float farest =
            g->farestHordePoint ? g->farestHordePoint->transform().position().x : hp.x;
        g->hordeSpeedMultiplier = hp.x >= farest ? kHordeSlow : 1.0f;
    } else {
        auto approach = [](float v, float target, float step) {
            return v < target ? std::min(target, v + step) : std::max(target, v - step);
        };
        const float step = playerSpeedRecuperationMultipier * Time::deltaTime();
        // Aiming one unit above the camera's speed lets a runner who has dropped back gain on it.
        // At camera speed 12, a speed of 9 climbs by 0.04 in a 0.02 s frame at a rate of 2, and
        // stops at 13.
        currentVelocityH = approach(currentVelocityH, g->cameraVelocity + 1, step);
        playerAcceleration = approach(playerAcceleration, g->cameraAcceleration + 1, step);
        // The first match wins, so a horde already close overrides the runner's position, and the
        // rush test must precede the wider chase test. With the back line at 20: a horde from
        // 18.35 on gets 1; otherwise a runner up to 19 gets 2.75, up to 20 gets 2, and beyond that
        // 1.1.
        if (hp.x >= backX - kHordeNearMargin)
            g->hordeSpeedMultiplier = 1;
        else if (rp.x <= backX - 1)
            g->hordeSpeedMultiplier = kHordeRush;
        else if (rp.x <= backX)
            g->hordeSpeedMultiplier = kHordeChase;
        else
            g->hordeSpeedMultiplier = kHordePress;
    }
    if (hordeZombieJumpAnim || inRevivingMenu || reviveInmortality || DeathReported() || !horde)
        return;
    // The box is centred on the horde plus an offset, hence the half sizes: horde at 10, offset 1,
    // width 4 puts the right edge at 13.
    const float right = hp.x + g->obstacleDetectOffset.x + g->obstacleDetect.x / 2;
    const float top = hp.y + g->obstacleDetectOffset.y + g->obstacleDetect.y / 2;
    if (rp.x <= right) {
        if (rp.y >= top) {
            // Set along with the routine's start so that DeathReported stops the next frame from
            // starting a second catch.
            catchPending_ = true;
            startRoutine(HordeZombieJumpAnimation());
            OWOTCPClient::send(vest::kHordeCatch);
        }
    } else if (deadZonePoint && rp.y < deadZonePoint->transform().position().y - kFallMargin) {
        // Counted here because KillPlayer takes no cause of death.
        stats.fallDeaths += 1;
        KillPlayer();
    }
}

void GameManager::UpdateMeters() {
    FrameTrace::note("GameManager.UpdateMeters");
    PlayerController* runner = playerRunner.get();
    if (!inGame || !runner)
        return;
    stats.totalPlayTime += Time::deltaTime();
    // Net displacement from the start, not a sum of steps, so moving back lowers it. Below zero
    // the HUD keeps its last figure.
    stats.totalDistance = runner->transform().position().x - startPlayerPos.x;
    if (stats.totalDistance < 0)
        return;
    if (HUD_Manager* h = hud())
        h->ShowDistance(static_cast<int32_t>(std::floor(stats.totalDistance)));
}

void GameManager::CheckZoneChange() {
    FrameTrace::note("GameManager.CheckZoneChange");
    BlockManager* b = BlockManager::instance.get();
    if (!inGame || TutorialManager::Playing() || !b)
        return;
    if (b->blockNumberInZone >= b->zoneDurationByBlocks && autoZoneChange && b->canChange) {
        // Cleared before the routine starts, or the following frames would start it again.
        b->canChange = false;
        b->startRoutine(b->RandomizeZone());
    }
}

// Taken by value so the routine holds its own copy after the caller's string is gone.
Routine GameManager::Zone(std::string zone) {
    if (HUD_Manager* h = hud())
        h->ShowZoneBanner(zone);  // a key: the banner translates it while it shows
    co_await wait::seconds(kZoneBannerSeconds);
    if (HUD_Manager* h = hud())
        h->SetSign(false);
}

void GameManager::TakePerfect(int32_t number) {
    if (HUD_Manager* h = hud())
        h->SetHudTrigger("ShowPerfect");
    for (int32_t i = 0; i < number; ++i) {
        // Counted at launch, so payFlyingCoins also covers coins still waiting out their stagger.
        // Three coins leave at 0, 0.15 and 0.3 seconds.
        ++flyingCoins_;
        startRoutine(PerfectAnim(static_cast<float>(i) * kPerfectStagger));
    }
}

Routine GameManager::PerfectAnim(float delay) {
    const uint32_t flight = coinFlights_;  // the coins in the air are paid at the run's end
    co_await wait::realSeconds(delay);
    // The count was already reset with the bump, so a stale routine must leave without touching
    // it.
    if (flight != coinFlights_)
        co_return;
    // A gold coin flies from the perfect banner to the coin counter, and pays on arrival.
    HUD_Manager* h = hud();
    GameObject* start = h ? h->Element("Game HUD", "perfectStart") : nullptr;
    GameObject* end = h ? h->Element("Game HUD", "perfectEnd") : nullptr;
    AssetBundle_Manager* abm = AssetBundle_Manager::instance.get();
    TemplateAsset* image = abm ? abm->Load_GameObject_FromBundle("Image", "game") : nullptr;
    Ref<GameObject> coin;
    Vec2 from{0, 0};
    // If a piece is missing there is no picture, but the coin still takes its flight time and
    // pays.
    if (start && end && image) {
        coin = Templates::instantiate(image, {0, 0, 0}, {0, 0, 0}, end);
        if (GameObject* c = coin.get()) {
            c->setLayer(Layers::nameToLayer("UI", kUiLayer));
            c->transform().setLocalScale({0.5f, 0.5f, 1});
            const Rect a = start->getComponent<UiRect>()->rect();
            const Rect b = end->getComponent<UiRect>()->rect();
            // The offset between the two centres, start minus end. As the coin is a child of the
            // counter with centred anchors, shrinking this to zero lands it there.
            from = {a.x + a.w / 2 - (b.x + b.w / 2), a.y + a.h / 2 - (b.y + b.h / 2)};
            if (UiRect* r = c->getComponent<UiRect>()) {
                r->anchorMin = r->anchorMax = r->pivot = {0.5f, 0.5f};
                r->anchoredPosition = from;
            }
            if (UiImage* img = c->getComponent<UiImage>()) {
                img->color = kPerfectCoinColor;  // the achievements' gold coin sprite
                img->shape = UiImage::Shape::Circle;
            }
            for (UiText* t : c->getComponentsInChildren<UiText>(true))
                t->text.clear();
            flyingCoinObjects_.emplace_back(c);
        }
    }
    for (float progress = 0; progress < 1;) {
        co_await wait::nextFrame();
        if (flight != coinFlights_)
            co_return;  // paid (and its picture removed) when the run ended
        // A rate of 3 makes the flight last about a third of a second; at progress 0.25 three
        // quarters of the offset remain.
        progress = std::min(1.0f, progress + kPerfectFlightRate * Time::deltaTime());
        if (GameObject* c = coin.get())
            if (UiRect* r = c->getComponent<UiRect>())
                r->anchoredPosition = from * (1 - progress);
    }
    // No wait separates this from the payment, so a run's end cannot pay the same coin twice.
    --flyingCoins_;
    TakeCoin(1);
    if (SoundManager* s = SoundManager::instance.get())
        s->PlaySound("HudCoinWin", 1, 0);
    std::erase_if(flyingCoinObjects_, [&coin](const Ref<GameObject>& o) { return o == coin; });
    if (GameObject* c = coin.get())
        GameObject::destroy(c);
}

void GameManager::TakeCoin(int32_t value) {
    stats.coinsPicked += value;
    if (HUD_Manager* h = hud())
        h->ShowCoins(stats.coinsPicked);
}

void GameManager::TakeGem(int32_t value) {
    stats.gemsPicked += value;
    if (HUD_Manager* h = hud())
        h->ShowGems(stats.gemsPicked);
}

// Pads with zeros to four digits: 7 gives 0007, 123 gives 0123, and 12345 stays whole.
std::string GameManager::Digits4(int32_t val) {
    const std::string v = std::to_string(val);
    if (val <= 9)
        return "000" + v;
    if (val <= 99)
        return "00" + v;
    if (val <= 999)
        return "0" + v;
    return v;
}

std::string GameManager::Digits3(int32_t val) {
    const std::string v = std::to_string(val);
    if (val < 10)
        return "00" + v;
    if (val >= 100)
        return v;
    return "0" + v;
}

void GameManager::payFlyingCoins() {
    // Must come before the drop, which zeroes the count.
    TakeCoin(flyingCoins_);
    dropFlyingCoins();
}

void GameManager::dropFlyingCoins() {
    flyingCoins_ = 0;
    // Routines still waiting compare their saved number with this one and stop without paying.
    ++coinFlights_;
    for (Ref<GameObject>& coin : flyingCoinObjects_)
        if (GameObject* c = coin.get())
            GameObject::destroy(c);
    flyingCoinObjects_.clear();
}

}  // namespace tobrin
