// GameManager: starting a run, pausing, restarting and leaving it.
#include "core/GameManager.h"

#include "audio/MusicManager.h"
#include "audio/SoundManager.h"
#include "boot/AnimIntroTobrin.h"
#include "core/CameraGroupTrack.h"
#include "core/GameManager.Shared.h"
#include "core/Shake.h"
#include "core/Sign.h"
#include "economy/AdvertManager.h"
#include "enemies/HordeInfo.h"
#include "level/Block.h"
#include "level/BlockManager.h"
#include "level/CoinPhysics.h"
#include "level/Config.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/core/Engine.h"
#include "platform/core/SingleInstance.h"
#include "platform/core/Template.h"
#include "player/InputFrame_Manager.h"
#include "player/PlayerController.h"
#include "player/TobrinFollower_Friend.h"
#include "powerups/PowerUpManager.h"
#include "services/DataManager.h"
#include "tools/Cheats_Manager.h"
#include "tools/TutorialManager.h"

namespace tobrin {
using namespace platform;

using namespace game_manager;

namespace {

// A run given up ends the tutorial it was; true when it was one.
bool endTutorialOfTheRun() {
    // The answer is taken before the phase is forced to its end. RestartGameCo and
    // ReturnMainMenuCo keep it to leave out the interstitial after a tutorial, at a point where
    // the tutorial itself may already be over.
    TutorialManager* tutorial = TutorialManager::instance.get();
    const bool wasTutorial = tutorial && tutorial->playingTutorial;
    if (wasTutorial)
        tutorial->tutorialPhase = TutorialManager::TutorialPhase::ForceEnd;
    return wasTutorial;
}

bool keepAllZones() {
    return bundles() && bundles()->keepAllGameZonesLoaded;
}

// The tutorial plays at this run when the player asked for it (a new account, the options).
void startTutorialIfAsked() {
    // Both callers run this just before StartGame. The block generator is restarted after the
    // tutorial has been called, so the level is laid anew with the tutorial already asked for.
    DataManager* data = DataManager::instance.get();
    if (!data || !data->localData.playTutorial)
        return;
    if (TutorialManager* t = TutorialManager::instance.get())
        t->Call_StartTutorial();
    if (BlockManager* b = BlockManager::instance.get())
        b->RestartBlockGenerator();
}

// The in-game Play button: shown after a resume or a restart until the player presses it.
void showPlayButton(bool shown) {
    if (HUD_Manager* h = hud())
        h->ShowPlayButton(shown);
}

}  // namespace

// ---- Starting a run ----

void GameManager::CallLoadGameProcess() {
    startRoutine(LoadGameProcess());
}

Routine GameManager::LoadGameProcess() {
    menuState("Main Menu - Panel", false);
    menuState("Main Menu - Fade", false);
    AssetBundle_Manager* abm = bundles();
    const bool noneLevel =
        abm && abm->bundleLoadLevel == AssetBundle_Manager::BundleLoadLevel::None;
    // The short real-time wait serves the setup that loads zones as it goes. When the zones are
    // all kept, or no bundles are used, the screen fades and shows the loading bar instead, and
    // the matching fade out follows further down.
    if (!keepAllZones() && !noneLevel) {
        co_await wait::realSeconds(0.2f);
    } else if (SceneController* sc = scenes()) {
        co_await sc->FadeIn();
        sc->LoadSliderState(true);
    }
    if (HUD_Manager* h = hud())
        h->CompleteMainMenuState(false);
    slider(0.1f, "");
    // The main menu is taken down above before its bundle goes, so its panels are not left on
    // screen without their assets.
    if (abm)
        abm->UnloadAssetBundle("menu");
    slider(0.2f, "");
    if (abm)
        co_await abm->LoadExampleBundle("game");
    slider(0.35f, "");
    // Here the city comes first and the other zones follow. A tutorial skips those and starts
    // sooner.
    if (keepAllZones()) {
        if (abm)
            co_await abm->LoadExampleBundle("city");
        slider(0.45f, "");
        if (!TutorialManager::Playing())
            co_await LoadAllZoneBundles();
    }
    if (HUD_Manager* h = hud()) {
        h->CompleteGameState(true);
        h->GameHudState(false);
        h->PauseState(false);
        h->RevivePlayerState(false);
        h->SimpleShopMenuState(false);
        h->GameOverState(false);
    }
    DataManager* data = DataManager::instance.get();
    // The same condition that showed the loading bar now fills it, hides it and fades out. The
    // other branch fades out for a forced tutorial alone. Both clear forceTutorial, so the request
    // holds for one load.
    if (keepAllZones() || noneLevel) {
        slider(1, "");
        co_await wait::realSeconds(0.05f);
        if (SceneController* sc = scenes())
            sc->LoadSliderState(false);
        if (data)
            data->forceTutorial = false;
        if (SceneController* sc = scenes())
            co_await sc->FadeOut();
    } else if (data && data->forceTutorial) {
        data->forceTutorial = false;
        if (SceneController* sc = scenes())
            co_await sc->FadeOut();
    }
    // The horde must exist before StartGame: that plays the dust effect and starts the horde's
    // timers, and MovementStartWait puts the horde at the start position recorded by CreateHorde.
    CreateHorde();
    HordeCam();
    if (MusicManager* m = MusicManager::instance.get())
        m->RandomizeGameMusic();
    startTutorialIfAsked();
    StartGame();
}

Routine GameManager::LoadAllZoneBundles() {
    BlockManager* blocks = BlockManager::instance.get();
    AssetBundle_Manager* abm = bundles();
    if (!blocks || !abm)
        co_return;
    const std::vector<std::string> levels = blocks->blockLevels.zoneNames();
    const size_t n = levels.size();
    for (size_t i = 0; i < n; ++i) {
        co_await abm->LoadExampleBundle(levels[i]);
        // The share is taken from the index of the bundle just loaded: with four zones the bar
        // shows 0, 0.25, 0.5 and 0.75. It does not reach 1 here; LoadGameProcess fills it
        // afterwards. With no zones the loop is skipped, so nothing is divided by 0.
        slider(static_cast<float>(i) / static_cast<float>(n), "Loading " + levels[i]);
    }
}

void GameManager::CreateHorde() {
    // An earlier horde is destroyed first, so two are not left chasing the runner.
    if (HordeInfo* old = HordeInfo::instance.get())
        GameObject::destroy(old->gameObject());
    CameraGroupTrack* group = cameraGroup.get();
    TemplateAsset* t = hordePrefab.get();
    if (!group || !t) {
        Log::warning("CreateHorde: no camera group or horde template");
        return;
    }
    GameObject* horde = Templates::instantiate(t->data);
    if (!horde)
        return;
    group->horde = horde;
    // The position the template gives the horde is kept as its starting place; ResetGameScene and
    // MovementStartWait send it back there.
    group->hordeStartPos = horde->transform().position();
    if (GameObject* first = horde->child(0))
        if (GameObject* dust = first->findChild("Massive_Zombies_Dut"))
            group->effect = dust->getComponent<ParticleSystem>();
    if (HordeInfo* info = horde->getComponent<HordeInfo>()) {
        // The horde template may arrive inactive, so its awake has not claimed yet.
        claimInstance(HordeInfo::instance, info, InstancePolicy::Overwrite);
        info->Randomize();
    }
}

void GameManager::HordeCam() {
    if (Animator* a = cameraAnim.get())
        a->setTrigger("Horde");
}

void GameManager::StartGame() {
    Time::setTimeScale(1);
    startRoutine(StartGameVoice());
    PlayerController* runner = playerRunner.get();
    if (runner)
        runner->audioListenerEnabled = true;
    HUD_Manager* h = hud();
    if (h)
        h->ShowDistance(0);
    if (runner)
        runner->UpdateControlsHUD();
    if (h)
        h->EnablePauseButton(false);
    // Cleared before the coin and gem calls below, which add 0 to the new run's counts and not to
    // those of the last one.
    stats = Stats();
    if (runner && runner->rb2D)
        runner->rb2D->setSimulated(true);
    if (AdvertManager* ads = AdvertManager::instance.get())
        ads->watchVideoComplete = false;
    for (GameObject* g : GameObject::findAllWithTag("Sign"))
        if (Sign* s = g->getComponent<Sign>())
            s->ResetOverlap();
    menuState("Game Over Menu", false);
    menuState("Game HUD", true);
    // Each run begins with a revive in hand. RevivePlayer takes it away, and killPlayerSteps then
    // ends the run at the next death.
    canRevive = true;
    currentPushScaling = minPushScaling;
    nextGemSpawn = 0;
    currentComplexSpawnTimer = 0;
    TakeCoin(0);
    TakeGem(0);
    CameraGroupTrack* group = cameraGroup.get();
    if (group && group->effect && !group->effect->isPlaying())
        group->effect->play();
    if (Shake* shake = camShake.get())
        shake->Call_MoveTo(true, 1);
    // StartGame just prepares; the run proper begins in this routine, which raises inGame once the
    // level is ready and the horde is in range. Until then KillPlayer and EndGame do nothing.
    startRoutine(MovementStartWait());
    if (BlockManager* b = BlockManager::instance.get())
        b->endZoneDistance = b->zoneLength;
    if (MusicManager* m = MusicManager::instance.get())
        m->MusicReguar();
    startRoutine(UpdateMaxDistanceSign());
    // The mark of a cheated run is wiped just when cheats are off now. While it stands, EndGame
    // does not store a new best.
    if (Cheats_Manager* c = Cheats_Manager::instance.get(); c && c->hasCheated && !c->cheatsActive)
        c->hasCheated = false;
    if (PowerUpManager* p = PowerUpManager::instance.get()) {
        p->itemsInScene.clear();
        p->itemsOnCooldown.clear();
        p->usedPowerUps.clear();
    }
    if (HordeInfo* info = HordeInfo::instance.get())
        info->CallTimers();
    usedPowerUp = false;
}

Routine GameManager::StartGameVoice() {
    co_await wait::seconds(1);
    if (SoundManager* s = SoundManager::instance.get())
        s->PlayVoice("Comenzar Partida", "Tobrin", false);
}

Routine GameManager::MovementStartWait() {
    hordeZombieJumpAnim = false;
    // A run starts only on its seed and first blocks: a weekly run waits for the published seed
    // and, without one, does not start and says why.
    co_await wait::until([] {
        BlockManager* b = BlockManager::instance.get();
        return !b || b->LevelReady() || !b->seedProblem.empty();
    });
    // A manager whose level is still not ready got past the wait because of a seed problem: the
    // banner shows it and inGame stays false. With no manager at all the start goes on.
    if (BlockManager* b = BlockManager::instance.get(); b && !b->LevelReady()) {
        if (HUD_Manager* h = hud())
            h->ShowZoneBanner(b->seedProblem);
        co_return;
    }
    CameraGroupTrack* group = cameraGroup.get();
    if (group) {
        if (GameObject* horde = group->horde.get())
            horde->transform().setPosition(group->hordeStartPos);
        // The horde starts slower than the runner by the same amount in speed and acceleration.
        // hordeInRange is lowered here because the wait further down depends on it being raised
        // afresh for this run.
        group->hordeAcceleration = initialPlayerAcceleration - kHordeStartSlower;
        group->hordeVelocity = initialPlayerVelocity - kHordeStartSlower;
        group->hordeSpeedMultiplier = 1;
        group->hordeInRange = false;
    }
    co_await wait::realSeconds(0.4f);
    menuState("Game HUD", true);
    if (!TutorialManager::Playing())
        if (HUD_Manager* h = hud())
            h->SetHudTrigger("ReadyStart");
    co_await wait::until([this] { return !cameraGroup || cameraGroup->hordeInRange; });
    // Looked up again because the wait also ends when the camera group is gone, and the pointer
    // from before it would then be stale.
    group = cameraGroup.get();
    if (!group)
        co_return;
    if (TobrinFollower_Friend* f = currentFriend.get()) {
        f->lerpToTobrin = true;
        startRoutine(FriendPositionSet());
    }
    startRoutine(TobrinPositionSet());
    currentVelocityH = initialPlayerVelocity;
    group->cameraVelocity = initialPlayerVelocity;
    playerAcceleration = initialPlayerAcceleration;
    group->cameraAcceleration = initialPlayerAcceleration;
    // The depth moves started above wait a second before they look at inGame. Were it still false
    // by then, they would put the runner and the friend back at their start positions and stop.
    inGame = true;
    // The run's own draws and physics steps start from its seed and this frame, whatever came
    // before it (the menus, an earlier run): a restarted run plays as the first run of its seed.
    // (A state derived from the seed: the streams were filled from the seed itself.)
    Random::global().initState(static_cast<int32_t>(Random(gameSeed).nextU32()));
    Time::restartFixedSteps();
    runStartFrame = Time::frameCount();
    Log::info("run started at frame " + std::to_string(runStartFrame));
    if (BlockManager* b = BlockManager::instance.get(); b && b->blockContainer) {
        GameObject* container = b->blockContainer.get();
        // Coins and zombies start at the third block, so the first two get none from here: with
        // five blocks, indexes 2, 3 and 4 are filled. This comes after the random state is set, so
        // draws from the global stream repeat for the same seed.
        for (size_t i = 2; i < container->childCount(); ++i)
            if (Block* block = container->child(i)->getComponent<Block>()) {
                block->GenerateCoins(0);
                block->GenerateZombies(0);
            }
    }
    InputFrame_Manager* input = InputFrame_Manager::instance.get();
    // Input left from before the run is cleared before a recording or a replay begins.
    if (input)
        input->ResetInput();
    if (weeklyRun && enableWeeklyRunAutomaticRecord && input) {
        // Inputs already in the container are replayed; an empty one means a new recording.
        // EndGame writes the file just for the second case.
        if (!input->inputFrameContainer.inputs.empty())
            input->PlayRecording();
        else
            input->StartRecording();
    }
    if (HUD_Manager* h = hud())
        h->EnablePauseButton(true);
}

Routine GameManager::depthMove(Ref<GameObject> who, float finalDepth, bool friendCompanion) {
    co_await wait::seconds(1);
    if (!who)
        co_return;
    // Read after the delay, so the move begins at the depth the object has by then.
    const float z0 = who->transform().position().z;
    float remaining = kDepthMoveSeconds;
    while (remaining > 0) {
        if (!who)
            co_return;
        // A run that ends during the move cancels it: the friend goes to its spawn position and
        // the runner to the start, so neither is left at a depth halfway.
        if (!inGame) {
            if (friendCompanion) {
                if (CameraGroupTrack* g = cameraGroup.get(); g && g->friendSpawnPosition)
                    who->transform().setPosition(g->friendSpawnPosition->transform().position());
            } else {
                who->transform().setPosition(startPlayerPos);
            }
            co_return;
        }
        // t falls from 1 towards 0 and weighs the old depth against the new one. With half the
        // time left, the object is halfway between z0 and finalDepth.
        const float t = remaining / kDepthMoveSeconds;
        const Vec3 p = who->transform().position();
        // x and y are read afresh in each frame and written back unchanged, so running and jumping
        // go on while the depth slides.
        who->transform().setPosition({p.x, p.y, z0 * t + finalDepth * (1 - t)});
        co_await wait::nextFrame();
        remaining -= Time::deltaTime();
    }
}

Routine GameManager::TobrinPositionSet() {
    // Without a runner an empty Ref is passed, and depthMove gives up after its first wait.
    co_await depthMove(
        playerRunner ? Ref<GameObject>(playerRunner->gameObject()) : Ref<GameObject>(),
        kRunnerFinalDepth, false);
}

Routine GameManager::FriendPositionSet() {
    co_await depthMove(
        currentFriend ? Ref<GameObject>(currentFriend->gameObject()) : Ref<GameObject>(),
        kFriendFinalDepth, true);
}

// ---- Pause and restart ----

void GameManager::PauseGame() {
    if (!pauseState && inRevivingMenu)
        return;  // the revive menu holds the game itself; its countdown must not be paused
    if (!pauseState && hordeZombieJumpAnim)
        return;  // nor the horde's catch: its pause menu would not open over it
    // One call opens the pause and the next closes it, so callers that want it closed test
    // pauseState first.
    pauseState = !pauseState;
    menuState("Pause Menu", pauseState);
    // Closing the pause during a run does not set the game going: time stays at 0 and PauseRemove
    // shows the Play button until it is pressed. Outside a run there is nothing to wait for, and
    // the time scale returns to 1 at once.
    if (pauseState)
        Time::setTimeScale(0);
    else if (inGame)
        startRoutine(PauseRemove());
    else
        Time::setTimeScale(1);
}

Routine GameManager::PauseRemove() {
    showPlayButton(true);
    co_await wait::until([] { return Time::timeScale() != 0; });  // the Play button sets it to 1
    showPlayButton(false);
}

float GameManager::PlayTimeScale() const {
    // The catch is asked first, so its slow motion wins if a power-up's cinematic is running as
    // well. Resuming at a plain 1 would break off either effect.
    if (hordeZombieJumpAnim)
        return kCatchTimeScale;
    if (PowerUpManager* p = PowerUpManager::instance.get(); p && p->CinematicRunning())
        return PowerUpManager::kCinematicTimeScale;
    return 1;
}

void GameManager::PlayPressed() {
    showPlayButton(false);
    if (HUD_Manager* h = hud())
        h->Refresh();
    // Any scale other than 0 releases the routines waiting for the game to go on: PauseRemove
    // after a pause, RestartGameCo after a restart.
    Time::setTimeScale(PlayTimeScale());
}

void GameManager::PauseButtonState(bool state) {
    if (HUD_Manager* h = hud())
        h->EnableRestartButtons(state);
}

void GameManager::leaveRun() {
    // Stopped routines cannot tidy up after themselves, so the flags they would have lowered are
    // lowered by hand below. A flag left up would do harm in the next run: deathPending_, for one,
    // would make KillPlayer refuse its deaths. Callers must start their own routine after this
    // call, or it would be stopped too.
    stopAllRoutines();  // the catch, a waiting death, the countdown, the protection, ...
    deathPending_ = false;
    catchPending_ = false;
    hordeZombieJumpAnim = false;
    reviveInmortality = false;
    inRevivingMenu = false;
    menuState("Revive Menu", false);
    menuState("Simple Shop Menu", false);
    if (HUD_Manager* h = hud())
        h->SetSign(false);
    // The bonus coins still flying belong to the run that is given up.
    dropFlyingCoins();
}

void GameManager::RestartGame() {
    ++restartsAsked;
    if (PowerUpManager* p = PowerUpManager::instance.get())
        p->LoseAllPowerUps();
    leaveRun();
    if (HUD_Manager* h = hud())
        h->EnablePauseButton(false);
    // Lowered before RestartGameCo runs, so its PauseGame call closes the pause directly instead
    // of starting PauseRemove.
    inGame = false;
    currentVelocityH = 0;
    playerAcceleration = 0;
    if (CameraGroupTrack* g = cameraGroup.get()) {
        g->cameraAcceleration = 0;
        g->cameraVelocity = 0;
    }
    startRoutine(RestartGameCo());
}

void GameManager::ReturnMainMenu() {
    ++mainMenuReturns;
    if (PowerUpManager* p = PowerUpManager::instance.get())
        p->LoseAllPowerUps();
    leaveRun();
    if (HUD_Manager* h = hud())
        h->EnablePauseButton(false);
    currentVelocityH = 0;
    playerAcceleration = 0;
    if (CameraGroupTrack* g = cameraGroup.get()) {
        g->cameraAcceleration = 0;
        g->cameraVelocity = 0;
    }
    inGame = false;
    Time::setTimeScale(1);
    startRoutine(ReturnMainMenuCo());
}

Routine GameManager::ReturnMainMenuCo() {
    const bool wasTutorial = endTutorialOfTheRun();
    if (SceneController* sc = scenes())
        co_await sc->FadeIn();
    if (Light* s = sun.get())
        s->intensity = defaultSunValue;
    weeklyRun = false;
    stats = Stats();
    TakeCoin(0);
    TakeGem(0);
    // With inGame already false, closing the pause sets the time scale to 1, so the stop below has
    // to come after it.
    if (pauseState)
        PauseGame();  // while the pause menu still exists
    // Nothing moves while the level is gone: the generator lays it again below.
    Time::setTimeScale(0);
    // The blocks, the horde and the game's panels go before the bundles are unloaded, so nothing
    // in the scene still uses their assets.
    dropRunObjects(true);
    if (AssetBundle_Manager* abm = bundles()) {
        for (const std::string& zone : Config::SideZoneNames())
            abm->UnloadAssetBundle(zone);
        abm->UnloadAssetBundle("game");
        // The city must be loaded again before ResetGameScene, which restarts the block generator.
        co_await abm->LoadExampleBundle("city");
        co_await abm->LoadExampleBundle("menu");
    }
    if (HUD_Manager* h = hud()) {
        h->CompleteMainMenuState(true);
        // A session that began with a run has no unlock panel yet.
        if (!h->Menu("Unlock Panel")) {
            h->CreateMenu("Unlock Panel", "scene");
            h->UnlockPanelState(false);
        }
    }
    co_await wait::nextFrame();  // the menus' components have started
    if (HUD_Manager* h = hud())
        h->MainMenuStartStates();
    co_await wait::realSeconds(0.1f);
    // This also sets the time scale back to 1, which ends the stop made before the level was
    // dropped.
    ResetGameScene();
    if (Animator* a = cameraAnim.get())
        a->setTriggerIfDefined("Menu");
    CameraGroupTrack* group = cameraGroup.get();
    if (group && group->effect)
        group->effect->stop();
    inRevivingMenu = false;
    if (MusicManager* m = MusicManager::instance.get())
        m->MusicReguar();
    if (!wasTutorial)
        RandomInterstitial();
    if (Shake* shake = camShake.get())
        shake->Call_MoveTo(false, 1);
    Time::setTimeScale(1);
    if (HordeInfo* info = HordeInfo::instance.get())
        GameObject::destroy(info->gameObject());
    if (group)
        group->horde = nullptr;
    if (PlayerController* runner = playerRunner.get())
        runner->audioListenerEnabled = false;
    if (SceneController* sc = scenes())
        co_await sc->FadeOut();
}

Routine GameManager::FriendsWarningUpdate() {
    if (DataManager* data = DataManager::instance.get()) {
        // The routine belongs to the data manager, and awaiting its handle holds this one until
        // the load is done, so the list read below is the new one. The HUD and the manager are
        // looked up after the wait, since either may be gone by then.
        RoutineHandle load = data->startRoutine(data->Call_Firebase_Load_Social());
        co_await load;
    }
    HUD_Manager* h = hud();
    GameObject* warning = h ? h->Element("Main Menu - Panel", "friendsMenuWarning") : nullptr;
    const DataManager* data = DataManager::instance.get();
    // The list always begins with the placeholder "Null".
    const bool pending = data && data->firebaseSocialData.friendsPending.size() > 1;
    if (warning && warning->activeSelf() != pending)
        warning->setActive(pending);
}

Routine GameManager::RestartGameCo() {
    const bool wasTutorial = endTutorialOfTheRun();
    if (SceneController* sc = scenes())
        co_await sc->FadeIn();
    if (Light* s = sun.get())
        s->intensity = defaultSunValue;
    // weeklyRun is left as it is, unlike on the way to the main menu, so a weekly run restarts as
    // a weekly run.
    stats = Stats();
    TakeCoin(0);
    TakeGem(0);
    if (!keepAllZones())
        if (AssetBundle_Manager* abm = bundles()) {
            // The blocks go before the side zones they may use are unloaded, and the city is back
            // before ResetGameScene lays the level. When the zones are kept loaded, this step
            // falls away and the generator's restart is enough.
            dropRunObjects(false);
            for (const std::string& zone : Config::SideZoneNames())
                abm->UnloadAssetBundle(zone);
            co_await abm->LoadExampleBundle("city");
        }
    menuState("Game HUD", false);
    ResetGameScene();
    if (MusicManager* m = MusicManager::instance.get())
        m->RandomizeGameMusic();
    menuState("Game Over Menu", false);
    if (pauseState)
        PauseGame();
    // Both ResetGameScene and closing a pause leave the time scale at 1, so the stop comes after
    // them. It must be 0 before the wait for the Play button, or that wait would end at once.
    Time::setTimeScale(0);
    if (!wasTutorial)
        RandomInterstitial();
    if (Shake* shake = camShake.get())
        shake->Call_MoveTo(false, 1);
    if (HUD_Manager* h = hud())
        h->ShowDistance(0);
    if (SceneController* sc = scenes())
        co_await sc->FadeOut();
    menuState("Game HUD", true);
    showPlayButton(true);
    co_await wait::until([] { return Time::timeScale() != 0; });
    showPlayButton(false);  // however the game was set going, the overlay goes
    // The tutorial is asked for once Play has been pressed and before StartGame, the same order as
    // in LoadGameProcess.
    startTutorialIfAsked();
    StartGame();
    co_await wait::realSeconds(0.35f);
    if (AnimIntroTobrin* look = AnimIntroTobrin::instance.get())
        look->LookBack();
}

void GameManager::dropRunObjects(bool leavingRun) {
    // With true the horde, the game's panels and the thrown coins go as well, for the way to the
    // main menu. With false just the blocks are cleared, because a restart keeps using the rest.
    if (leavingRun) {
        CameraGroupTrack* group = cameraGroup.get();
        if (group && group->effect)
            group->effect->stop();
        if (HordeInfo* info = HordeInfo::instance.get())
            GameObject::destroy(info->gameObject());
        // Cleared along with the destroyed horde, so ResetGameScene finds none to move.
        if (group)
            group->horde = nullptr;
        if (HUD_Manager* h = hud())
            h->CompleteGameState(false);
        // Thrown coins lie on the level that goes: without it they would fall for good.
        if (Engine* engine = Engine::current())
            for (CoinPhysics* coin : engine->all<CoinPhysics>())
                GameObject::destroy(coin->gameObject());
    }
    // The generator lays the level again from the city when the scene is set back.
    if (BlockManager* b = BlockManager::instance.get())
        b->ClearAllBlocks();
}

void GameManager::ResetGameScene() {
    Time::setTimeScale(1);
    if (BlockManager* b = BlockManager::instance.get())
        b->RestartBlockGenerator();
    CameraGroupTrack* group = cameraGroup.get();
    if (group && startCameraGroupPos)
        group->transform().setPosition(startCameraGroupPos->transform().position());
    if (PowerUpManager* p = PowerUpManager::instance.get())
        p->RemoveAllCooldown();
    if (PlayerController* runner = playerRunner.get()) {
        // The runner is made ready first and placed afterwards, so the start position is the last
        // word on where it stands.
        runner->PlayerReady();
        runner->transform().setPosition(startPlayerPos);
    }
    if (TobrinFollower_Friend* f = currentFriend.get(); f && group && group->friendSpawnPosition)
        f->transform().setPosition(group->friendSpawnPosition->transform().position());
    if (HordeInfo* info = HordeInfo::instance.get())
        info->Effect();
    // A restart keeps its horde and sends it back here; on the way to the main menu it is already
    // gone and the step is skipped.
    if (group && group->horde)
        group->horde->transform().setPosition(group->hordeStartPos);
}

void GameManager::RandomInterstitial() {
    AdvertManager* ads = AdvertManager::instance.get();
    if (TutorialManager::Playing() || !ads)
        return;
    // Counts the requests, not the ads shown, so it rises before the draw.
    ++ads->interstitialsAsked;
    // The chance is a percentage: at 30 a draw of 30 or less shows the ad, and at 100 each request
    // does. The draw does not disturb the next run, because MovementStartWait sets the global
    // random state from the seed again.
    if (ads->sceneRestartInterstitialChance >= static_cast<float>(Random::global().range(0, 100)))
        ads->Show_Interstitial();
}

Routine GameManager::UpdateMaxDistanceSign() {
    co_return;
}

}  // namespace tobrin
