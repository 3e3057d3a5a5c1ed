// GameManager: the horde's catch, a death, the revive and the end of a run.
#include "core/GameManager.h"

#include <algorithm>
#include <cmath>

#include "audio/MusicManager.h"
#include "audio/SoundManager.h"
#include "boot/InputRecording.h"
#include "core/CameraGroupTrack.h"
#include "core/GameManager.Shared.h"
#include "economy/AchievementsManager.h"
#include "economy/AdvertManager.h"
#include "economy/DailyRewardManager.h"
#include "economy/StoreManager.h"
#include "enemies/HordeInfo.h"
#include "level/BlockManager.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/SingleInstance.h"
#include "platform/io/Paths.h"
#include "player/InputFrame_Manager.h"
#include "player/PlayerController.h"
#include "player/TobrinFollower_Friend.h"
#include "powerups/PowerUpManager.h"
#include "services/DataManager.h"
#include "services/FirebaseManager.h"
#include "tools/Cheats_Manager.h"
#include "tools/TutorialManager.h"

namespace tobrin {
using namespace platform;

using namespace game_manager;

// ---- Death, revive and end of run ----

Routine GameManager::HordeZombieJumpAnimation() {
    // A catch reported while paused waits until the game goes on (after Play).
    while (pauseState || Time::timeScale() == 0)
        co_await wait::nextFrame();
    // The flag drops before the inGame check, so a catch whose run ended during the wait leaves
    // nothing pending.
    catchPending_ = false;
    if (!inGame)
        co_return;
    Time::setTimeScale(kCatchTimeScale);
    // While this flag is up, PauseGame refuses to open the pause menu, PlayTimeScale answers with
    // the catch's slow motion and killPlayerSteps leaves the death to this routine. It must
    // therefore come down again on the way out.
    hordeZombieJumpAnim = true;
    HordeInfo* info = HordeInfo::instance.get();
    GameObject* zombie = info ? info->jumpZombie.get() : nullptr;
    PlayerController* runner = playerRunner.get();
    // Without a zombie to throw or a runner to catch, the flag and the slow motion are undone and
    // no death is reported, so the run goes on.
    if (!zombie || !runner) {
        hordeZombieJumpAnim = false;
        Time::setTimeScale(1);
        co_return;
    }
    // Held as a Ref because the horde can be destroyed between frames; the loops below test it and
    // the runner again after each wait before touching either.
    Ref<GameObject> z(zombie);
    const Vec3 startLocal = zombie->transform().localPosition();
    const Vec3 startWorld = zombie->transform().position();
    runner->pushing = false;
    runner->jumping = false;
    runner->pendingJump = false;
    // Worked out afresh at each use, so the leap follows a runner who is still moving. Without a
    // grab point the runner's own position is the target.
    auto grab = [&]() {
        return runner->zombieGrabPoint ? runner->zombieGrabPoint->transform().position()
                                       : runner->transform().position();
    };
    // A pause during the catch: once the game goes on again the catch keeps its slow motion,
    // whoever set the time scale back.
    auto keepSlowMotion = [this] {
        // A scale of 0 is left alone, so a stopped game stays stopped.
        const float scale = Time::timeScale();
        if (!pauseState && scale != 0 && scale != kCatchTimeScale)
            Time::setTimeScale(kCatchTimeScale);
    };
    for (float t = 1; t > 0;) {
        co_await wait::nextFrame();
        if (!z || !playerRunner)
            co_return;
        keepSlowMotion();
        t -= kCatchRate * Time::deltaTime();
        // t is the share of the way still to go: at 0.25 the zombie has covered three quarters of
        // it. The last step can take t below 0, which would carry the zombie past the runner, so
        // the exact target is used there.
        z->transform().setPosition(t <= 0 ? grab() : grab() + (startWorld - grab()) * t);
    }
    co_await wait::seconds(kCatchPause);
    if (!z || !playerRunner)
        co_return;
    keepSlowMotion();
    // The way back is measured in local space, so the zombie returns to its own place in the horde
    // even if the horde has moved since the leap began.
    const Vec3 grabLocal = z->transform().localPosition();
    for (float t = 1; t > 0;) {
        co_await wait::nextFrame();
        if (!z || !playerRunner)
            co_return;
        keepSlowMotion();
        t -= kCatchRate * Time::deltaTime();
        z->transform().setLocalPosition(t <= 0 ? startLocal
                                               : startLocal + (grabLocal - startLocal) * t);
        // The runner is set on the zombie's world position after the zombie has moved in this
        // frame, so it is dragged along without lagging a frame behind.
        runner->transform().setPosition(z->transform().position());
    }
    stats.hordeDeaths += 1;
    runner->gameObject()->setParent(nullptr);
    // Comes before KillPlayer: killPlayerSteps gives way while this flag is up, and the catch's
    // own death could be dropped.
    hordeZombieJumpAnim = false;
    KillPlayer();
    Log::info("Kill");
}

void GameManager::KillPlayer() {
    // Only a run can end in a death, and a death that waits for the pause to end is one death.
    if (!inGame || deathPending_)
        return;
    // Raised before the routine starts, so a second hit is turned away at the check above until
    // the steps have dealt with the first. leaveRun also clears it, because it stops the routine
    // that would have done so.
    deathPending_ = true;
    startRoutine(killPlayerSteps());
}

Routine GameManager::killPlayerSteps() {
    if (PowerUpManager* p = PowerUpManager::instance.get())
        p->LoseAllPowerUps();
    // Another hit during the catch ends here. The pending flag is cleared first, otherwise
    // KillPlayer would refuse the death that the catch reports later.
    if (hordeZombieJumpAnim) {
        deathPending_ = false;
        co_await wait::nextFrame();  // the catch reports the death itself when it ends
        co_return;
    }
    while (pauseState)
        co_await wait::nextFrame();
    deathPending_ = false;
    // Asked again because the run may have ended during the wait for the pause.
    if (!inGame)
        co_return;
    if (PlayerController* runner = playerRunner.get())
        runner->gameObject()->setParent(nullptr);
    Cheats_Manager* cheats = Cheats_Manager::instance.get();
    // God mode and the tutorial skip the revive menu: the runner goes straight back to the revive
    // point.
    if ((cheats && cheats->godModeActive) || TutorialManager::Playing()) {
        RevivePlayer(true);
        co_await wait::nextFrame();
        co_return;
    }
    // Active cheats hand the revive back at each death, so the menu is offered again after one has
    // been used.
    if (cheats && cheats->cheatsActive)
        canRevive = true;
    if (!canRevive) {
        if (!inRevivingMenu)
            EndGame();
        co_await wait::nextFrame();
        co_return;
    }
    inRevivingMenu = true;
    // The menu stops the game through the time scale, not through pauseState. PauseGame refuses to
    // open while inRevivingMenu is set, so the two cannot overlap.
    Time::setTimeScale(0);
    menuState("Revive Menu", true);
    HUD_Manager* h = hud();
    AdvertManager* ads = AdvertManager::instance.get();
    if (h) {
        h->EnablePauseButton(false);
        h->ShowReviveVideoOffer(ads && ads->RewardedVideoLoaded() && ads->videoRevivalEnabled &&
                                ads->adsEnabled);
        h->ShowReviveDevButton(cheats && cheats->cheatsActive);
        h->ShowReviveCountdown(enableReviveTimer);
        h->SetReviveCountdown(1);
    }
    if (StoreManager* store = StoreManager::instance.get())
        store->UpdateBuyGoldButtons(StoreManager::simpleShopScreen.get());
    if (enableReviveTimer)
        startRoutine(ReviveTimer());
    co_await wait::nextFrame();
}

Routine GameManager::ReviveTimer() {
    float remaining = kReviveCountdown;
    auto watching = [] {
        return AdvertManager::instance && AdvertManager::instance->watchingVideo;
    };
    while (inRevivingMenu && !watching()) {
        co_await wait::nextFrame();
        HUD_Manager* h = hud();
        // One fixed step comes off per frame, because the game stands at time scale 0 while the
        // menu is up. The countdown holds while the shop is open, so the player can buy without
        // losing the offer.
        if (!(h && h->IsOpen("Simple Shop Menu")))
            remaining -= Time::fixedDeltaTime();
        if (h)
            h->SetReviveCountdown(std::max(0.0f, remaining / kReviveCountdown));
        if (remaining <= 0)
            break;
    }
    // The loop ends when the menu closes, when a video starts or when the time is up. Just the
    // last of these ends the run; a video leaves the menu open for its outcome.
    if (inRevivingMenu && !watching())
        EndGame();
}

void GameManager::WatchVideo() {
    AdvertManager* ads = AdvertManager::instance.get();
    // With no video ready the request ends the run, so the player is not left waiting in the menu.
    if (ads && ads->RewardedVideoLoaded())
        ads->ShowRewardedVideo(AdvertManager::RewardType::Revive);
    else
        EndGame();
}

void GameManager::RevivePlayer(bool positions) {
    if (HUD_Manager* h = hud())
        h->EnablePauseButton(true);
    hordeZombieJumpAnim = false;
    if (SoundManager* s = SoundManager::instance.get())
        s->PlaySound(reviveSound, kReviveVolume, 0);
    CameraGroupTrack* g = cameraGroup.get();
    // With false the runner and the friend stay where they are, and the rest of the revive still
    // happens.
    if (positions) {
        if (PlayerController* runner = playerRunner.get(); runner && g && g->revivePoint)
            runner->transform().setPosition(g->revivePoint->transform().position());
        if (TobrinFollower_Friend* f = currentFriend.get())
            f->Respawn();
    }
    startRoutine(InmortalTime());
    if (HUD_Manager* h = hud())
        h->ReviveFlash();
    menuState("Revive Menu", false);
    menuState("Simple Shop Menu", false);
    if (BlockManager* b = BlockManager::instance.get(); b && b->blockContainer)
        for (size_t i = 0; i < 4 && i < b->blockContainer->childCount(); ++i)
            b->blockContainer->child(i)->sendMessage("ReviveFix");
    // The horde is set back kReviveHordeLag to the left of the back position. It keeps its height,
    // and its depth becomes 0.
    if (g && g->horde && g->backPosition) {
        const Vec3 hp = g->horde->transform().position();
        g->horde->transform().setPosition(
            {g->backPosition->transform().position().x - kReviveHordeLag, hp.y, 0});
    }
    inRevivingMenu = false;
    if (AdvertManager* ads = AdvertManager::instance.get())
        ads->watchVideoComplete = false;
    Cheats_Manager* cheats = Cheats_Manager::instance.get();
    // This spends the run's revive; StartGame gives it back. In god mode it is not spent.
    if (!(cheats && cheats->godModeActive))
        canRevive = false;
    Time::setTimeScale(1);
    if (PowerUpManager* p = PowerUpManager::instance.get())
        for (ActivePowerUp& a : p->activePowerUps)
            a.timer = kRevivePowerUpLeft;  // they all end in the next power-up step
}

Routine GameManager::InmortalTime() {
    reviveInmortality = true;
    // Counted in real time, so the protection does not depend on the time scale, which
    // RevivePlayer sets back to 1 after starting this routine.
    co_await wait::realSeconds(kReviveProtection);
    reviveInmortality = false;
}

void GameManager::EndGame() {
    // inGame goes down further on, so a second call for the same run stops here and its totals are
    // not added twice.
    if (!inGame)
        return;
    if (PowerUpManager* p = PowerUpManager::instance.get())
        p->LoseAllPowerUps();
    InputFrame_Manager* recorder = InputFrame_Manager::instance.get();
    if (weeklyRun && enableWeeklyRunAutomaticRecord && recorder &&
        recorder->inputFrameState != InputFrame_Manager::InputFrameState::None) {
        // A replayed run is not written again; just a fresh recording is saved. Either way the
        // recorder is then switched off.
        if (recorder->inputFrameState == InputFrame_Manager::InputFrameState::Recording)
            saveWeeklyRecording();
        recorder->inputFrameState = InputFrame_Manager::InputFrameState::None;
    }
    HUD_Manager* h = hud();
    if (h)
        h->EnablePauseButton(false);
    if (inRevivingMenu) {
        inRevivingMenu = false;
        menuState("Revive Menu", false);
        menuState("Simple Shop Menu", false);
    }
    AdvertManager* ads = AdvertManager::instance.get();
    if (ads) {
        ads->watchVideoComplete = false;
        ads->currentReward = AdvertManager::RewardType::None;
    }
    Time::setTimeScale(1);
    PlayerController* runner = playerRunner.get();
    if (runner)
        runner->startRoutine(runner->RemoveRbOnGround());
    // PauseGame is a toggle, hence the test. inGame is still true here, so it starts PauseRemove,
    // whose wait is already met by the time scale of 1 set above.
    if (pauseState)
        PauseGame();
    inGame = false;
    menuState("Game Over Menu", true);
    menuState("Game HUD", false);
    if (h)
        h->EnableRestartButtons(true);
    if (runner)
        runner->EndGame();
    currentVelocityH = 0;
    if (CameraGroupTrack* g = cameraGroup.get())
        g->cameraVelocity = 0;
    IncrementGameVelocity();
    if (MusicManager* m = MusicManager::instance.get())
        m->MusicFar();

    payFlyingCoins();  // the bonus coins of a perfect group still in the air count
    // Rounded down, so 1999.9 counts as 1999 and misses the 2000 mark. The marks are independent:
    // a run of 2100 without a power-up counts for Legs Of Steel, Run Like The Devil, Survivor and
    // Omega Man.
    const int32_t d = static_cast<int32_t>(std::floor(stats.totalDistance));
    if (h)
        h->ShowGameOverTotals(stats.gemsPicked, stats.coinsPicked, d, gameSeed);
    if (d >= 2000)
        AchievementsManager::Increment("Legs Of Steel");
    if (d >= 666)
        AchievementsManager::Increment("Run Like The Devil");
    if (d >= 4000)
        AchievementsManager::Increment("Marathon Man");
    if (!usedPowerUp) {
        if (d >= 1000)
            AchievementsManager::Increment("Survivor");
        if (d >= 2000)
            AchievementsManager::Increment("Omega Man");
        if (d >= 3000)
            AchievementsManager::Increment("I'm Legend");
    }
    // Must come before the stats are added to the record below, or this run would be missing from
    // the games played.
    stats.gamesPlayed += 1;
    if (BlockManager* b = BlockManager::instance.get()) {
        b->ChangeZone(Config::Zone::city);
        b->endZoneDistance = 0;
    }
    if (!TutorialManager::Playing())
        if (FirebaseManager* backend = FirebaseManager::instance.get();
            backend && backend->analytics) {
            // The analytics service's standard event for a posted score, then the play time.
            backend->analytics->logEvent("post_score", {{"score", stats.totalDistance}});
            backend->analytics->logEvent("time_played", {{"time_played", stats.totalPlayTime}});
        }

    DataManager* data =
        requireInstance(DataManager::instance, "DataManager", "the run is not added to the record");
    if (!data)
        return;
    UserData& record = data->firebaseGameData;
    record.stats.Add(stats);
    record.totalCoins += stats.coinsPicked;
    record.totalGems += stats.gemsPicked;
    // A reference to the score that fits the kind of run, so the comparison and the assignment
    // below serve weekly and normal runs alike.
    float& best = weeklyRun ? record.weeklyRunScore : record.totalDistance;
    SoundManager* sound = SoundManager::instance.get();
    if (stats.totalDistance > best && !TutorialManager::Playing()) {
        if (sound)
            sound->PlaySound(gameOver_NewRecord, kGameOverVolume, 0);
        if (sound)
            sound->PlayVoice("Nuevo Record", "Tobrin", false);
        if (h)
            h->ShowRecordPanel(true);
        Cheats_Manager* cheats = Cheats_Manager::instance.get();
        // The panel and the voice celebrate the distance in any case, but a run with cheats or a
        // record from the editor does not replace the stored best.
        if (!(cheats && cheats->hasCheated) &&
            record.platform != DataManager::DeviceName(DataManager::Device::Editor))
            best = stats.totalDistance;
    } else {
        if (sound)
            sound->PlaySound(gameOver_Normal, kGameOverVolume, 0);
        if (sound)
            sound->PlayVoice("Game Over", "Tobrin", false);
        if (h)
            h->ShowRecordPanel(false);
    }
    // Set last and for both outcomes, because the stats, coins and gems have changed even without
    // a new best.
    data->saveGame = true;
}

void GameManager::saveWeeklyRecording() const {
    const InputFrame_Manager* recorder = InputFrame_Manager::instance.get();
    if (!recorder)
        return;
    InputRecording r;
    r.seed = gameSeed;
    r.weekly = true;
    r.contentVersion = InputRecording::currentContentVersion();
    r.frames = recorder->inputFrameContainer.inputs;
    // The allowance is filled in just when the daily rewards hold one from the start of the run;
    // otherwise the recording keeps its default.
    if (const DailyRewardManager* daily = DailyRewardManager::instance.get())
        if (const auto& a = daily->RunAllowanceAtStart())
            r.allowance = InputRecording::GemAllowance{a->serverTime, a->gemsTaken,
                                                       a->gemsTakenTimeStampReset};
    std::string error;
    const std::string path = Paths::dataFolder() + "/" + kWeeklyRecordingFile;
    // A failed write is logged and goes no further, so EndGame still finishes the run.
    if (r.save(path, error))
        Log::info("weekly run recorded in " + path);
    else
        Log::error("the weekly run's recording cannot be written: " + error);
}

}  // namespace tobrin
