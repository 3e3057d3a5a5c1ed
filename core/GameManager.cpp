#include "core/GameManager.h"

#include "boot/AnimIntroTobrin.h"
#include "core/CameraGroupTrack.h"
#include "core/GameManager.Shared.h"
#include "core/Shake.h"
#include "economy/AchievementsManager.h"
#include "enemies/Zombie.h"
#include "level/BlockManager.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/SingleInstance.h"
#include "platform/core/Template.h"
#include "player/InputFrame_Manager.h"
#include "player/PlayerController.h"
#include "player/TobrinFollower_Friend.h"
#include "powerups/PowerUpManager.h"
#include "services/DataManager.h"
#include "services/FirebaseManager.h"
#include "tools/FrameTrace.h"

namespace tobrin {
using namespace platform;

using namespace game_manager;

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
    platform::Fields f(d);
    auto num = [&f](const char* key, float& field) { f.get(key, field); };
    auto flag = [&f](const char* key, bool& field) { f.get(key, field); };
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
    if (f.has("enemyLayer"))
        enemyLayer = LayerMask::fromJson(f.raw("enemyLayer"), enemyLayer);
    f.get("playerPrefab", playerPrefabName_);
    f.get("hordePrefab", hordePrefabName_);
    f.get("blockManager", blockManagerName_);
    f.get("friendGamePrefab", friendPrefabName_);
    // The scene's objects are found once the whole scene exists.
    for (const char* key : {"cameraGroup", "camShake", "cameraAnim", "sun", "deadZone",
                            "deadZonePoint", "startCameraGroupPos"})
        f.markRead(key);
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

void GameManager::tidyRecords() {
    DataManager* data = DataManager::instance.get();
    FirebaseManager* backend = FirebaseManager::instance.get();
    if (data && backend && backend->auth && backend->auth->signedIn() &&
        backend->auth->isAnonymous()) {
        // A guest has no name of his own and no friends beyond the placeholder.
        UserData& record = data->firebaseGameData;
        if (!record.username.empty() && !record.email.empty())
            record.username.clear();
        for (std::vector<std::string>* list :
             {&data->firebaseSocialData.friendsAdded, &data->firebaseSocialData.friendsPending})
            if (list->size() > 1)
                *list = {"Null"};
    }
    // Coffin kills counted before the coffin achievements existed count for them now.
    if (AchievementsManager* achievements = AchievementsManager::instance.get())
        achievements->BackFillCoffinAchievements();
}

void GameManager::createBackdrop() {
    AssetBundle_Manager* abm = bundles();
    CameraGroupTrack* group = cameraGroup.get();
    if (!abm || !group)
        return;
    GameObject* root = group->gameObject();
    GameObject* deadZoneCol = root->findChild("Dead Zone Col");
    const struct {
        const char* name;
        GameObject* parent;
    } parts[] = {
        {"Background", root},
        {"Background1", group->cam ? group->cam->gameObject() : nullptr},
        {"DeadZone Effect",
         deadZoneCol ? deadZoneCol->findChild("Dead Zone Effect Container") : nullptr},
    };
    for (const auto& part : parts) {
        TemplateAsset* t = abm->Load_GameObject_FromBundle(part.name, "scene");
        if (!t || !part.parent)
            continue;  // a scene without that part of the backdrop
        // At the template's own local place under its parent.
        Templates::instantiate(t->data, part.parent);
    }
}

Routine GameManager::StartScene() {
    tidyRecords();
    slider(0.1f, "Scene Loaded");
    AssetBundle_Manager* abm = bundles();
    if (abm && abm->canLoadAssetBundle) {
        abm->UnloadAssetBundle("intro");
        co_await wait::nextFrame();
        // A run started at once has no main menus (see below): their bundle waits for them.
        if (!autoPlay) {
            co_await abm->LoadExampleBundle("menu");
            slider(0.5f, "Menu Loaded");
            co_await wait::nextFrame();
        }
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
        friendGamePrefab = abm->Load_GameObject_FromBundle(friendPrefabName_, "scene");
    }
    const bool withBundles = abm && abm->canLoadAssetBundle;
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
    slider(withBundles ? 0.84f : 0.25f, "Player Created");
    if (TemplateAsset* t =
            abm ? abm->Load_GameObject_FromBundle(blockManagerName_, "scene") : nullptr)
        Templates::instantiate(t->data, {0, 0, 0}, {0, 0, 0});
    co_await wait::until([] { return static_cast<bool>(BlockManager::instance); });
    slider(withBundles ? 0.88f : 0.5f, "Block Manager Created");
    co_await BlockManager::instance->StartBlocks();
    if (!HUD_Manager::instance)
        GameObject::create("HUD & Menu Manager")->addComponent<HUD_Manager>();
    // The scene lands in the main menu. A run started at once (autoPlay) skips the main menus:
    // it starts in the frame it always did, and nothing the menus do at their build (the daily
    // reward's first pass, the store's set-up, the options applied to the runner) comes before
    // a run that must depend only on its seed and input.
    if (!autoPlay) {
        if (AssetBundle_Manager* b = bundles())
            co_await b->LoadExampleBundle("menu");
        if (HUD_Manager* h = hud())
            co_await h->startRoutine(h->StartMenu());
    }
    slider(withBundles ? 0.92f : 0.75f, "HUD Manager Created");
    createBackdrop();
    initialPlayerAcceleration = playerAcceleration;
    initialPlayerVelocity = currentVelocityH;
    currentVelocityH = 0;
    playerAcceleration = 0;
    if (PlayerController* runner = playerRunner.get())
        runner->transform().setPosition(startPlayerPos);
    if (TobrinFollower_Friend* f = currentFriend.get())
        if (CameraGroupTrack* g = cameraGroup.get(); g && g->friendSpawnPosition)
            f->transform().setPosition(g->friendSpawnPosition->transform().position());
    slider(1, "Complete");
    startRoutine(UpdateFriendState());
    co_await wait::realSeconds(0.05f);
    if (SceneController* sc = scenes())
        sc->LoadSliderState(false);
    SetMainMenuFadeScores();
    if (Light* s = sun.get())
        defaultSunValue = s->intensity;
    SubscribeServerExits();
    // A registered player whose name breaks today's rules must choose another.
    if (FirebaseManager* backend = FirebaseManager::instance.get())
        backend->CheckForcedUsernameChange();
    // No play before the connection, the server switch and the version have been checked.
    co_await wait::until([] {
        FirebaseManager* backend = FirebaseManager::instance.get();
        return !backend || backend->PlayAllowed();
    });
    DataManager* data = DataManager::instance.get();
    if (autoPlay) {
        CallLoadGameProcess();
    } else if (data && data->forceTutorial) {
        // As the main menu's Play button does: a new player goes straight into the tutorial.
        weeklyRun = false;
        CallLoadGameProcess();
    } else if (SceneController* sc = scenes()) {
        co_await sc->FadeOut();  // the switch to this scene left the screen dark
    }
}

Routine GameManager::UpdateFriendState() {
    CameraGroupTrack* group = cameraGroup.get();
    Animator* anim = group ? group->gameObject()->getComponent<Animator>() : nullptr;
    const DataManager* data = DataManager::instance.get();
    const std::string friendName = data ? data->firebaseGameData.activeFriend : std::string();
    if (friendName.empty()) {
        if (anim)
            anim->setBoolIfDefined("Friend", false);
        if (TobrinFollower_Friend* f = currentFriend.get())
            GameObject::destroy(f->gameObject());
        currentFriend = nullptr;
        co_return;
    }
    if (anim)
        anim->setBoolIfDefined("Friend", true);
    if (!currentFriend) {
        TemplateAsset* t = friendGamePrefab.get();
        if (!t) {
            if (AssetBundle_Manager* abm = bundles())
                friendGamePrefab = abm->Load_GameObject_FromBundle(friendPrefabName_, "scene");
            t = friendGamePrefab.get();
        }
        GameObject* spawn = group ? group->friendSpawnPosition.get() : nullptr;
        if (!t) {
            Log::warning("UpdateFriendState: no friend template \"" + friendPrefabName_ + "\"");
            co_return;
        }
        const Vec3 at = spawn ? spawn->transform().position() : Vec3{};
        const Vec3 turn = spawn ? spawn->transform().eulerAngles() : Vec3{};
        GameObject* made = Templates::instantiate(t->data, at, turn);
        currentFriend = made ? made->getComponent<TobrinFollower_Friend>() : nullptr;
        if (TobrinFollower_Friend* f = currentFriend.get(); f && playerRunner)
            f->target = playerRunner->friendTarget;
    }
    // The body's looks follow the friend's name once the friend's bodies exist; until then the
    // companion runs in its template's looks.
    co_await wait::nextFrame();
}

void GameManager::UnloadAll() {
    if (AssetBundle_Manager* abm = bundles())
        abm->startRoutine(abm->UnloadAll());
}

void GameManager::SetMainMenuFadeScores() {
    // The bar's own component writes the totals (the interface sits above the run).
    if (HUD_Manager* h = hud())
        if (GameObject* bar = h->Element("Main Menu - Fade", "mainMenuFade"))
            bar->sendMessage("Refresh");
}

void GameManager::GameOverButtonsState(bool state) {
    if (HUD_Manager* h = hud())
        h->EnableRestartButtons(state);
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
        // A copy: an update may kill one. Its storage is kept from frame to frame.
        if (Engine* engine = Engine::current())
            engine->all(zombieScratch_);
        for (Zombie* zombie : zombieScratch_)
            zombie->Zombie_Update();
        zombieScratch_.clear();
    }
}

void GameManager::lateUpdate() {
    FrameTrace::note("CameraGroupTrack.ThisUpdate");
    if (CameraGroupTrack* group = cameraGroup.get())
        group->ThisUpdate();
}

void GameManager::registerType() {
    ComponentRegistry::add<GameManager>("GameManager");
}

}  // namespace tobrin
