#include "core/GameManager.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiText.h"

#include <algorithm>
#include <cmath>

#include "audio/MusicManager.h"
#include "audio/SoundManager.h"
#include "boot/AnimIntroTobrin.h"
#include "boot/AssetBundle_Manager.h"
#include "boot/InputRecording.h"
#include "boot/SceneController.h"
#include "core/CameraGroupTrack.h"
#include "core/FrameTrace.h"
#include "core/Shake.h"
#include "core/Sign.h"
#include "economy/AchievementsManager.h"
#include "economy/AdvertManager.h"
#include "enemies/HordeInfo.h"
#include "enemies/Zombie.h"
#include "haptics/OWOTCPClient.h"
#include "haptics/VestSensations.h"
#include "level/Block.h"
#include "level/BlockManager.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/core/Engine.h"
#include "platform/core/SingleInstance.h"
#include "platform/core/Template.h"
#include "platform/io/Paths.h"
#include "player/InputFrame_Manager.h"
#include "player/PlayerController.h"
#include "player/TobrinFollower_Friend.h"
#include "powerups/PowerUpManager.h"
#include "services/DataManager.h"
#include "services/FirebaseManager.h"
#include "tools/Cheats_Manager.h"
#include "tools/TutorialManager.h"
#include "ui/HUD_Manager.h"
#include "ui/TranslateManager.h"

namespace tobrin {
using namespace platform;

namespace {

const char* const kMainMenus[] = {"Credits Menu",     "Options Menu",      "Store Menu",
                                  "Leaderboard Menu", "Achievements Menu", "Profile Menu",
                                  "Mini Panel",       "Main Menu - Panel", "Main Menu - Fade",
                                  "Friends Menu",     "Daily Reward Menu", "OWO Menu"};
const char* const kRunMenus[] = {"Game HUD", "Pause Menu", "Game Over Menu", "Revive Menu",
                                 "Simple Shop Menu"};
const char* const kSideZones[] = {"park", "cemetery", "industrial", "military"};

HUD_Manager* hud() {
    return HUD_Manager::instance.get();
}
AssetBundle_Manager* bundles() {
    return AssetBundle_Manager::instance.get();
}
SceneController* scenes() {
    return SceneController::instance.get();
}

void slider(float value, const std::string& text) {
    if (SceneController* sc = scenes())
        sc->UpdateLoadSlider(value, text);
}

void menuState(const char* menu, bool open) {
    if (HUD_Manager* h = hud())
        h->SetState(menu, open);
}

bool keepAllZones() {
    return bundles() && bundles()->keepAllGameZonesLoaded;
}

// The tutorial plays at this run when the player asked for it (a new account, the options).
void startTutorialIfAsked() {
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
    HUD_Manager* h = hud();
    if (!h)
        return;
    h->playButtonContainerShown = shown;
    h->playButtonInteractable = shown;
    if (shown)
        h->reviveVideoContainerShown = false;
}

}  // namespace

void GameManager::awake() {
    if (!SceneController::instance) {
        // The game scene was opened on its own: bring the long-lived managers up first.
        Log::warning("GameManager: no scene controller, loading \"Persistent\"");
        if (SceneRegistry::has("Persistent"))
            Engine::current()->scenes().loadScene("Persistent");
        return;
    }
    claimInstance(instance, this, InstancePolicy::KeepFirst);
    source = gameObject()->getComponent<AudioSource>();
    resolveReferences();
}

void GameManager::load(const nlohmann::json& d) {
    Component::load(d);
    auto num = [&d](const char* key, float& field) { field = d.value(key, field); };
    auto flag = [&d](const char* key, bool& field) { field = d.value(key, field); };
    flag("enableWeeklyRun", enableWeeklyRun);
    flag("enableReviveTimer", enableReviveTimer);
    flag("showBlockHistorial", showBlockHistorial);
    flag("zombieLoopUpdate", zombieLoopUpdate);
    flag("enableWeeklyRunAutomaticRecord", enableWeeklyRunAutomaticRecord);
    flag("forceCheats", forceCheats);
    flag("autoZoneChange", autoZoneChange);
    num("complexSpawnCooldown", complexSpawnCooldown);
    num("minComplexSpawnDistance", minComplexSpawnDistance);
    num("walkerZombiePercent", walkerZombiePercent);
    num("minPushScaling", minPushScaling);
    num("maxPushScaling", maxPushScaling);
    num("pushScalingTimeModifier", pushScalingTimeModifier);
    num("playerSpeedRecuperationMultipier", playerSpeedRecuperationMultipier);
    num("currentVelocityH", currentVelocityH);
    num("playerAcceleration", playerAcceleration);
    num("maxPlayerVelocity", maxPlayerVelocity);
    num("incrementalTimeSpeed", incrementalTimeSpeed);
    num("recoverMultiplier", recoverMultiplier);
    num("minGemSpawnMeters", minGemSpawnMeters);
    num("gemSpawnMargin", gemSpawnMargin);
    num("minBlockRemoveDistance", minBlockRemoveDistance);
    num("minZombieSpawnDistance", minZombieSpawnDistance);
    if (d.contains("enemyLayer"))
        enemyLayer = LayerMask::fromJson(d["enemyLayer"], enemyLayer);
    pending_ = d;
}

void GameManager::resolveReferences() {
    auto find = [this](const char* key) {
        return Templates::findReference(pending_, key, nullptr, "GameManager");
    };
    if (GameObject* g = find("cameraGroup")) {
        cameraGroup = g->getComponent<CameraGroupTrack>();
        // The hero's look back at a restart is played by the camera group.
        if (!g->getComponent<AnimIntroTobrin>())
            g->addComponent<AnimIntroTobrin>();
    }
    if (GameObject* g = find("camShake"))
        camShake = g->getComponent<Shake>();
    if (GameObject* g = find("cameraAnim"))
        cameraAnim = g->getComponent<Animator>();
    if (GameObject* g = find("sun")) {
        sun = g->getComponent<Light>();
        if (sun)
            defaultSunValue = sun->intensity;
    }
    deadZone = find("deadZone");
    deadZonePoint = find("deadZonePoint");
    startCameraGroupPos = find("startCameraGroupPos");
    pending_ = nullptr;
}

void GameManager::start() {
    if (instance.get() == this)
        startRoutine(StartScene());
}

Routine GameManager::StartScene() {
    slider(0.1f, "Scene Loaded");
    AssetBundle_Manager* abm = bundles();
    if (abm && abm->canLoadAssetBundle) {
        abm->UnloadAssetBundle("intro");
        co_await wait::nextFrame();
        co_await abm->LoadExampleBundle("city");
        slider(0.7f, "City Loaded");
        co_await wait::nextFrame();
        co_await abm->LoadExampleBundle("scene");
        slider(0.8f, "Scene Loaded");
    }
    abm = bundles();
    if (abm) {
        playerPrefab = abm->Load_GameObject_FromBundle(playerPrefabName_, "scene");
        hordePrefab = abm->Load_GameObject_FromBundle(hordePrefabName_, "scene");
    }
    if (TemplateAsset* t = playerPrefab.get()) {
        GameObject* runner = Templates::instantiate(t->data);
        playerRunner = runner ? runner->getComponent<PlayerController>() : nullptr;
        if (runner)
            startPlayerPos = runner->transform().position();
        if (CameraGroupTrack* g = cameraGroup.get())
            g->target = runner;
    } else {
        Log::error("StartScene: no runner template \"" + playerPrefabName_ + "\"");
    }
    slider(0.84f, "Player Created");
    if (TemplateAsset* t =
            abm ? abm->Load_GameObject_FromBundle(blockManagerName_, "scene") : nullptr)
        Templates::instantiate(t->data, {0, 0, 0}, {0, 0, 0});
    co_await wait::until([] { return static_cast<bool>(BlockManager::instance); });
    slider(0.88f, "Block Manager Created");
    co_await BlockManager::instance->StartBlocks();
    if (!HUD_Manager::instance)
        GameObject::create("HUD & Menu Manager")->addComponent<HUD_Manager>();
    slider(0.92f, "HUD Manager Created");
    initialPlayerAcceleration = playerAcceleration;
    initialPlayerVelocity = currentVelocityH;
    currentVelocityH = 0;
    playerAcceleration = 0;
    if (PlayerController* runner = playerRunner.get())
        runner->transform().setPosition(startPlayerPos);
    slider(1, "Complete");
    co_await wait::realSeconds(0.05f);
    if (SceneController* sc = scenes())
        sc->LoadSliderState(false);
    if (Light* s = sun.get())
        defaultSunValue = s->intensity;
    if (autoPlay)
        CallLoadGameProcess();
}

// ---- The frame ----

void GameManager::update() {
    if (PowerUpManager* p = PowerUpManager::instance.get())
        p->Step();
    if (InputFrame_Manager* input = InputFrame_Manager::instance.get())
        input->InputUpdate();
    CheckPlayerPosition();
    IncrementGameVelocity();
    if (!inGame)
        return;
    UpdateMeters();
    CheckZoneChange();
    if (currentComplexSpawnTimer > 0)
        currentComplexSpawnTimer -= Time::deltaTime();
    else if (currentComplexSpawnTimer != 0)
        currentComplexSpawnTimer = 0;
    if (zombieLoopUpdate) {
        const std::vector<Zombie*> zombies = Zombie::inScene();  // an update may kill one
        for (Zombie* zombie : zombies)
            zombie->Zombie_Update();
    }
}

void GameManager::lateUpdate() {
    FrameTrace::note("CameraGroupTrack.ThisUpdate");
    if (CameraGroupTrack* group = cameraGroup.get())
        group->ThisUpdate();
}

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
    if (!keepAllZones() && !noneLevel) {
        co_await wait::realSeconds(0.2f);
    } else if (SceneController* sc = scenes()) {
        co_await sc->FadeIn();
        sc->LoadSliderState(true);
    }
    if (HUD_Manager* h = hud())
        for (const char* menu : kMainMenus)
            h->DestroyMenu(menu);
    slider(0.1f, "");
    if (abm)
        abm->UnloadAssetBundle("menu");
    slider(0.2f, "");
    if (abm)
        co_await abm->LoadExampleBundle("game");
    slider(0.35f, "");
    if (keepAllZones()) {
        if (abm)
            co_await abm->LoadExampleBundle("city");
        slider(0.45f, "");
        if (!TutorialManager::Playing())
            co_await LoadAllZoneBundles();
    }
    if (HUD_Manager* h = hud()) {
        for (const char* menu : kRunMenus)
            h->CreateMenu(menu, "game");
        for (const char* menu : {"Game HUD", "Pause Menu", "Revive Menu", "Simple Shop Menu"})
            h->SetState(menu, false);
    }
    DataManager* data = DataManager::instance.get();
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
        slider(static_cast<float>(i) / static_cast<float>(n), "Loading " + levels[i]);
    }
}

void GameManager::CreateHorde() {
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
    group->hordeStartPos = horde->transform().position();
    if (GameObject* first = horde->child(0))
        if (GameObject* dust = first->findChild("Massive_Zombies_Dut"))
            group->effect = dust->getComponent<ParticleSystem>();
    if (HordeInfo* info = horde->getComponent<HordeInfo>()) {
        HordeInfo::instance = info;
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
        h->distanceText = Digits4(0);
    if (runner)
        runner->UpdateControlsHUD();
    if (h)
        h->pauseButtonInteractable = false;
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
    startRoutine(MovementStartWait());
    if (BlockManager* b = BlockManager::instance.get())
        b->endZoneDistance = b->zoneLength;
    if (MusicManager* m = MusicManager::instance.get())
        m->MusicReguar();
    startRoutine(UpdateMaxDistanceSign());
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
    if (BlockManager* b = BlockManager::instance.get(); b && !b->LevelReady()) {
        if (HUD_Manager* h = hud()) {
            h->SetZoneBanner(b->seedProblem);
            h->SetSign(true);
        }
        co_return;
    }
    CameraGroupTrack* group = cameraGroup.get();
    if (group) {
        if (GameObject* horde = group->horde.get())
            horde->transform().setPosition(group->hordeStartPos);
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
        for (size_t i = 2; i < container->childCount(); ++i)
            if (Block* block = container->child(i)->getComponent<Block>()) {
                block->GenerateCoins(0);
                block->GenerateZombies(0);
            }
    }
    InputFrame_Manager* input = InputFrame_Manager::instance.get();
    if (input)
        input->ResetInput();
    if (weeklyRun && enableWeeklyRunAutomaticRecord && input) {
        if (!input->inputFrameContainer.inputs.empty())
            input->PlayRecording();
        else
            input->StartRecording();
    }
    if (HUD_Manager* h = hud())
        h->pauseButtonInteractable = true;
}

Routine GameManager::depthMove(Ref<GameObject> who, float finalDepth, bool friendCompanion) {
    co_await wait::seconds(1);
    if (!who)
        co_return;
    const float z0 = who->transform().position().z;
    float remaining = kDepthMoveSeconds;
    while (remaining > 0) {
        if (!who)
            co_return;
        if (!inGame) {
            if (friendCompanion) {
                if (CameraGroupTrack* g = cameraGroup.get(); g && g->friendSpawnPosition)
                    who->transform().setPosition(g->friendSpawnPosition->transform().position());
            } else {
                who->transform().setPosition(startPlayerPos);
            }
            co_return;
        }
        const float t = remaining / kDepthMoveSeconds;
        const Vec3 p = who->transform().position();
        who->transform().setPosition({p.x, p.y, z0 * t + finalDepth * (1 - t)});
        co_await wait::nextFrame();
        remaining -= Time::deltaTime();
    }
}

Routine GameManager::TobrinPositionSet() {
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
    pauseState = !pauseState;
    menuState("Pause Menu", pauseState);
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
    Time::setTimeScale(PlayTimeScale());
}

void GameManager::PauseButtonState(bool state) {
    if (HUD_Manager* h = hud())
        h->restartButtonsInteractable = state;
}

void GameManager::leaveRun() {
    stopAllRoutines();  // the catch, a waiting death, the countdown, the protection, ...
    deathPending_ = false;
    catchPending_ = false;
    hordeZombieJumpAnim = false;
    reviveInmortality = false;
    inRevivingMenu = false;
    menuState("Revive Menu", false);
    menuState("Simple Shop Menu", false);
    if (HUD_Manager* h = hud())
        h->hudBools["Sign"] = false;
    // The bonus coins still flying belong to the run that is given up.
    dropFlyingCoins();
}

void GameManager::payFlyingCoins() {
    TakeCoin(flyingCoins_);
    dropFlyingCoins();
}

void GameManager::dropFlyingCoins() {
    flyingCoins_ = 0;
    ++coinFlights_;
    for (Ref<GameObject>& coin : flyingCoinObjects_)
        if (GameObject* c = coin.get())
            GameObject::destroy(c);
    flyingCoinObjects_.clear();
}

void GameManager::RestartGame() {
    ++restartsAsked;
    if (PowerUpManager* p = PowerUpManager::instance.get())
        p->LoseAllPowerUps();
    leaveRun();
    if (HUD_Manager* h = hud())
        h->pauseButtonInteractable = false;
    inGame = false;
    currentVelocityH = 0;
    playerAcceleration = 0;
    if (CameraGroupTrack* g = cameraGroup.get()) {
        g->cameraAcceleration = 0;
        g->cameraVelocity = 0;
    }
    startRoutine(RestartGameCo());
}

Routine GameManager::RestartGameCo() {
    TutorialManager* tutorial = TutorialManager::instance.get();
    const bool wasTutorial = tutorial && tutorial->playingTutorial;
    if (wasTutorial)
        tutorial->tutorialPhase = TutorialManager::TutorialPhase::ForceEnd;
    if (SceneController* sc = scenes())
        co_await sc->FadeIn();
    if (Light* s = sun.get())
        s->intensity = defaultSunValue;
    stats = Stats();
    TakeCoin(0);
    TakeGem(0);
    if (!keepAllZones())
        if (AssetBundle_Manager* abm = bundles()) {
            for (const char* zone : kSideZones)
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
    Time::setTimeScale(0);
    if (!wasTutorial)
        RandomInterstitial();
    if (Shake* shake = camShake.get())
        shake->Call_MoveTo(false, 1);
    if (HUD_Manager* h = hud())
        h->distanceText = Digits4(0);
    if (SceneController* sc = scenes())
        co_await sc->FadeOut();
    menuState("Game HUD", true);
    showPlayButton(true);
    co_await wait::until([] { return Time::timeScale() != 0; });
    showPlayButton(false);  // however the game was set going, the overlay goes
    startTutorialIfAsked();
    StartGame();
    co_await wait::realSeconds(0.35f);
    if (AnimIntroTobrin* look = AnimIntroTobrin::instance.get())
        look->LookBack();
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
        runner->PlayerReady();
        runner->transform().setPosition(startPlayerPos);
    }
    if (TobrinFollower_Friend* f = currentFriend.get(); f && group && group->friendSpawnPosition)
        f->transform().setPosition(group->friendSpawnPosition->transform().position());
    if (HordeInfo* info = HordeInfo::instance.get())
        info->Effect();
    if (group && group->horde)
        group->horde->transform().setPosition(group->hordeStartPos);
}

// ---- Speed, distance and counters ----

void GameManager::IncrementGameVelocity() {
    FrameTrace::note("GameManager.IncrementGameVelocity");
    PlayerController* runner = playerRunner.get();
    CameraGroupTrack* g = cameraGroup.get();
    if (inGame && runner && g) {
        if (!TutorialManager::Playing()) {
            const float step = incrementalTimeSpeed * Time::deltaTime();
            if (g->cameraVelocity < maxPlayerVelocity)
                g->cameraVelocity += step;
            if (g->cameraAcceleration < maxPlayerVelocity)
                g->cameraAcceleration += step;
            if (currentPushScaling < maxPushScaling)
                currentPushScaling += pushScalingTimeModifier * Time::deltaTime();
        }
        runner->timeForceScaling = (currentVelocityH - initialPlayerVelocity) /
                                       (maxPlayerVelocity - initialPlayerVelocity) +
                                   1;
    }
    if (runner)
        runner->maxVelocityH = currentVelocityH * (runner->pushing ? recoverMultiplier : 1.0f);
    if (TobrinFollower_Friend* f = currentFriend.get())
        f->maxVelocityH = currentVelocityH;
    for (Ref<TobrinFollower>& pet : pets)
        if (TobrinFollower* p = pet.get())
            p->maxVelocityH = currentVelocityH;
}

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
        if (!runner->pushing) {
            currentVelocityH = g->cameraVelocity;
            playerAcceleration = g->cameraAcceleration;
            const float veryFrontX =
                g->veryFrontPosition ? g->veryFrontPosition->transform().position().x : frontX;
            runner->veryForward = rp.x >= veryFrontX;
            if (runner->veryForward) {
                const float middle = (frontX + veryFrontX) / 2;
                const float step = Time::deltaTime();
                const float x = rp.x - middle > step
                                    ? rp.x - step
                                    : (rp.x - middle < -step ? rp.x + step : middle);
                runner->transform().setPosition({x, rp.y, rp.z});
            }
        }
        const float farest =
            g->farestHordePoint ? g->farestHordePoint->transform().position().x : hp.x;
        g->hordeSpeedMultiplier = hp.x >= farest ? kHordeSlow : 1.0f;
    } else {
        auto approach = [](float v, float target, float step) {
            return v < target ? std::min(target, v + step) : std::max(target, v - step);
        };
        const float step = playerSpeedRecuperationMultipier * Time::deltaTime();
        currentVelocityH = approach(currentVelocityH, g->cameraVelocity + 1, step);
        playerAcceleration = approach(playerAcceleration, g->cameraAcceleration + 1, step);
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
    const float right = hp.x + g->obstacleDetectOffset.x + g->obstacleDetect.x / 2;
    const float top = hp.y + g->obstacleDetectOffset.y + g->obstacleDetect.y / 2;
    if (rp.x <= right) {
        if (rp.y >= top) {
            catchPending_ = true;
            startRoutine(HordeZombieJumpAnimation());
            OWOTCPClient::send(vest::kHordeCatch);
        }
    } else if (deadZonePoint && rp.y < deadZonePoint->transform().position().y - kFallMargin) {
        stats.fallDeaths += 1;
        KillPlayer();
    }
}

Routine GameManager::HordeZombieJumpAnimation() {
    // A catch reported while paused waits until the game goes on (after Play).
    while (pauseState || Time::timeScale() == 0)
        co_await wait::nextFrame();
    catchPending_ = false;
    if (!inGame)
        co_return;
    Time::setTimeScale(kCatchTimeScale);
    hordeZombieJumpAnim = true;
    HordeInfo* info = HordeInfo::instance.get();
    GameObject* zombie = info ? info->jumpZombie.get() : nullptr;
    PlayerController* runner = playerRunner.get();
    if (!zombie || !runner) {
        hordeZombieJumpAnim = false;
        Time::setTimeScale(1);
        co_return;
    }
    Ref<GameObject> z(zombie);
    const Vec3 startLocal = zombie->transform().localPosition();
    const Vec3 startWorld = zombie->transform().position();
    runner->pushing = false;
    runner->jumping = false;
    runner->pendingJump = false;
    auto grab = [&]() {
        return runner->zombieGrabPoint ? runner->zombieGrabPoint->transform().position()
                                       : runner->transform().position();
    };
    // A pause during the catch: once the game goes on again the catch keeps its slow motion,
    // whoever set the time scale back.
    auto keepSlowMotion = [this] {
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
        z->transform().setPosition(t <= 0 ? grab() : grab() + (startWorld - grab()) * t);
    }
    co_await wait::seconds(kCatchPause);
    if (!z || !playerRunner)
        co_return;
    keepSlowMotion();
    const Vec3 grabLocal = z->transform().localPosition();
    for (float t = 1; t > 0;) {
        co_await wait::nextFrame();
        if (!z || !playerRunner)
            co_return;
        keepSlowMotion();
        t -= kCatchRate * Time::deltaTime();
        z->transform().setLocalPosition(t <= 0 ? startLocal
                                               : startLocal + (grabLocal - startLocal) * t);
        runner->transform().setPosition(z->transform().position());
    }
    stats.hordeDeaths += 1;
    runner->gameObject()->setParent(nullptr);
    hordeZombieJumpAnim = false;
    KillPlayer();
    Log::info("Kill");
}

void GameManager::UpdateMeters() {
    FrameTrace::note("GameManager.UpdateMeters");
    PlayerController* runner = playerRunner.get();
    if (!inGame || !runner)
        return;
    stats.totalPlayTime += Time::deltaTime();
    stats.totalDistance = runner->transform().position().x - startPlayerPos.x;
    if (stats.totalDistance < 0)
        return;
    if (HUD_Manager* h = hud())
        h->distanceText = Digits4(static_cast<int32_t>(std::floor(stats.totalDistance)));
}

void GameManager::CheckZoneChange() {
    FrameTrace::note("GameManager.CheckZoneChange");
    BlockManager* b = BlockManager::instance.get();
    if (!inGame || TutorialManager::Playing() || !b)
        return;
    if (b->blockNumberInZone >= b->zoneDurationByBlocks && autoZoneChange && b->canChange) {
        b->canChange = false;
        b->startRoutine(b->RandomizeZone());
    }
}

Routine GameManager::Zone(std::string zone) {
    if (HUD_Manager* h = hud()) {
        h->hudBools["Sign"] = true;
        h->zoneText = TranslateManager::GetString(zone);
    }
    co_await wait::seconds(kZoneBannerSeconds);
    if (HUD_Manager* h = hud())
        h->hudBools["Sign"] = false;
}

void GameManager::TakePerfect(int32_t number) {
    if (HUD_Manager* h = hud())
        h->SetHudTrigger("ShowPerfect");
    for (int32_t i = 0; i < number; ++i) {
        ++flyingCoins_;
        startRoutine(PerfectAnim(static_cast<float>(i) * kPerfectStagger));
    }
}

Routine GameManager::PerfectAnim(float delay) {
    const uint32_t flight = coinFlights_;  // the coins in the air are paid at the run's end
    co_await wait::realSeconds(delay);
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
    if (start && end && image) {
        coin = Templates::instantiate(image, {0, 0, 0}, {0, 0, 0}, end);
        if (GameObject* c = coin.get()) {
            c->setLayer(kUiLayer);
            c->transform().setLocalScale({0.5f, 0.5f, 1});
            const Rect a = start->getComponent<UiRect>()->rect();
            const Rect b = end->getComponent<UiRect>()->rect();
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
        progress = std::min(1.0f, progress + kPerfectFlightRate * Time::deltaTime());
        if (GameObject* c = coin.get())
            if (UiRect* r = c->getComponent<UiRect>())
                r->anchoredPosition = from * (1 - progress);
    }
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
        h->coinText = Digits3(stats.coinsPicked);
}

void GameManager::TakeGem(int32_t value) {
    stats.gemsPicked += value;
    if (HUD_Manager* h = hud())
        h->gemText = Digits3(stats.gemsPicked);
}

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

// ---- Death, revive and end of run ----

void GameManager::KillPlayer() {
    // Only a run can end in a death, and a death that waits for the pause to end is one death.
    if (!inGame || deathPending_)
        return;
    deathPending_ = true;
    startRoutine(killPlayerSteps());
}

Routine GameManager::killPlayerSteps() {
    if (PowerUpManager* p = PowerUpManager::instance.get())
        p->LoseAllPowerUps();
    if (hordeZombieJumpAnim) {
        deathPending_ = false;
        co_await wait::nextFrame();  // the catch reports the death itself when it ends
        co_return;
    }
    while (pauseState)
        co_await wait::nextFrame();
    deathPending_ = false;
    if (!inGame)
        co_return;
    if (PlayerController* runner = playerRunner.get())
        runner->gameObject()->setParent(nullptr);
    Cheats_Manager* cheats = Cheats_Manager::instance.get();
    if ((cheats && cheats->godModeActive) || TutorialManager::Playing()) {
        RevivePlayer(true);
        co_await wait::nextFrame();
        co_return;
    }
    if (cheats && cheats->cheatsActive)
        canRevive = true;
    if (!canRevive) {
        if (!inRevivingMenu)
            EndGame();
        co_await wait::nextFrame();
        co_return;
    }
    inRevivingMenu = true;
    Time::setTimeScale(0);
    menuState("Revive Menu", true);
    HUD_Manager* h = hud();
    AdvertManager* ads = AdvertManager::instance.get();
    if (h) {
        h->pauseButtonInteractable = false;
        h->reviveVideoOffer =
            ads && ads->RewardedVideoLoaded() && ads->videoRevivalEnabled && ads->adsEnabled;
        h->reviveDevButton = cheats && cheats->cheatsActive;
        h->reviveCountdownShown = enableReviveTimer;
        h->reviveCountdownFill = 1;
    }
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
        if (!(h && h->IsOpen("Simple Shop Menu")))
            remaining -= Time::fixedDeltaTime();
        if (h)
            h->reviveCountdownFill = std::max(0.0f, remaining / kReviveCountdown);
        if (remaining <= 0)
            break;
    }
    if (inRevivingMenu && !watching())
        EndGame();
}

void GameManager::WatchVideo() {
    AdvertManager* ads = AdvertManager::instance.get();
    if (ads && ads->RewardedVideoLoaded())
        ads->ShowRewardedVideo(AdvertManager::RewardType::Revive);
    else
        EndGame();
}

void GameManager::RevivePlayer(bool positions) {
    if (HUD_Manager* h = hud())
        h->pauseButtonInteractable = true;
    hordeZombieJumpAnim = false;
    if (SoundManager* s = SoundManager::instance.get())
        s->PlaySound(reviveSound, kReviveVolume, 0);
    CameraGroupTrack* g = cameraGroup.get();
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
    if (g && g->horde && g->backPosition) {
        const Vec3 hp = g->horde->transform().position();
        g->horde->transform().setPosition(
            {g->backPosition->transform().position().x - kReviveHordeLag, hp.y, 0});
    }
    inRevivingMenu = false;
    if (AdvertManager* ads = AdvertManager::instance.get())
        ads->watchVideoComplete = false;
    Cheats_Manager* cheats = Cheats_Manager::instance.get();
    if (!(cheats && cheats->godModeActive))
        canRevive = false;
    Time::setTimeScale(1);
    if (PowerUpManager* p = PowerUpManager::instance.get())
        for (ActivePowerUp& a : p->activePowerUps)
            a.timer = kRevivePowerUpLeft;  // they all end in the next power-up step
}

Routine GameManager::InmortalTime() {
    reviveInmortality = true;
    co_await wait::realSeconds(kReviveProtection);
    reviveInmortality = false;
}

void GameManager::EndGame() {
    if (!inGame)
        return;
    if (PowerUpManager* p = PowerUpManager::instance.get())
        p->LoseAllPowerUps();
    InputFrame_Manager* recorder = InputFrame_Manager::instance.get();
    if (weeklyRun && enableWeeklyRunAutomaticRecord && recorder &&
        recorder->inputFrameState != InputFrame_Manager::InputFrameState::None) {
        if (recorder->inputFrameState == InputFrame_Manager::InputFrameState::Recording)
            saveWeeklyRecording();
        recorder->inputFrameState = InputFrame_Manager::InputFrameState::None;
    }
    HUD_Manager* h = hud();
    if (h)
        h->pauseButtonInteractable = false;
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
    if (pauseState)
        PauseGame();
    inGame = false;
    menuState("Game Over Menu", true);
    menuState("Game HUD", false);
    if (h)
        h->restartButtonsInteractable = true;
    if (runner)
        runner->EndGame();
    currentVelocityH = 0;
    if (CameraGroupTrack* g = cameraGroup.get())
        g->cameraVelocity = 0;
    IncrementGameVelocity();
    if (MusicManager* m = MusicManager::instance.get())
        m->MusicFar();

    payFlyingCoins();  // the bonus coins of a perfect group still in the air count
    const int32_t d = static_cast<int32_t>(std::floor(stats.totalDistance));
    if (h) {
        h->gameOverGems = Digits4(stats.gemsPicked);
        h->gameOverCoins = Digits4(stats.coinsPicked);
        h->gameOverDistance = Digits4(d);
        h->seedLine = std::string("seed") + ": " + std::to_string(gameSeed);
    }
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

    DataManager* data = DataManager::instance.get();
    if (!data)
        return;
    UserData& record = data->firebaseGameData;
    record.stats.Add(stats);
    record.totalCoins += stats.coinsPicked;
    record.totalGems += stats.gemsPicked;
    float& best = weeklyRun ? record.weeklyRunScore : record.totalDistance;
    SoundManager* sound = SoundManager::instance.get();
    if (stats.totalDistance > best && !TutorialManager::Playing()) {
        if (sound)
            sound->PlaySound(gameOver_NewRecord, kGameOverVolume, 0);
        if (sound)
            sound->PlayVoice("Nuevo Record", "Tobrin", false);
        if (h)
            h->recordPanel = true;
        Cheats_Manager* cheats = Cheats_Manager::instance.get();
        if (!(cheats && cheats->hasCheated) &&
            record.platform != DataManager::DeviceName(DataManager::Device::Editor))
            best = stats.totalDistance;
    } else {
        if (sound)
            sound->PlaySound(gameOver_Normal, kGameOverVolume, 0);
        if (sound)
            sound->PlayVoice("Game Over", "Tobrin", false);
        if (h)
            h->recordPanel = false;
    }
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
    std::string error;
    const std::string path = Paths::dataFolder() + "/" + kWeeklyRecordingFile;
    if (r.save(path, error))
        Log::info("weekly run recorded in " + path);
    else
        Log::error("the weekly run's recording cannot be written: " + error);
}

void GameManager::RandomInterstitial() {
    AdvertManager* ads = AdvertManager::instance.get();
    if (TutorialManager::Playing() || !ads)
        return;
    ++ads->interstitialsAsked;
    if (ads->sceneRestartInterstitialChance >= static_cast<float>(Random::global().range(0, 100)))
        ads->Show_Interstitial();
}

Routine GameManager::UpdateMaxDistanceSign() {
    co_return;
}

void GameManager::registerType() {
    ComponentRegistry::add<GameManager>("GameManager");
}

}  // namespace tobrin
