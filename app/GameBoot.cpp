#include "app/GameBoot.h"

#include <chrono>
#include <thread>

#include "app/GameScene.h"
#include "audio/MusicManager.h"
#include "audio/SoundManager.h"
#include "boot/AssetBundle_Manager.h"
#include "boot/SceneController.h"
#include "core/CameraGroupTrack.h"
#include "core/GameManager.h"
#include "economy/AchievementsManager.h"
#include "economy/AdvertManager.h"
#include "platform/base/Log.h"
#include "platform/core/GameObject.h"
#include "platform/core/Template.h"
#include "platform/io/Bundle.h"
#include "platform/io/Paths.h"
#include "platform/render/DisplayList.h"
#include "player/PlayerController.h"
#include "services/AutoSignIn.h"
#include "services/DataManager.h"
#include "services/FirebaseManager.h"
#include "ui/IntroManager.h"
#include "ui/PersistentManager.h"
#include "ui/TranslateManager.h"

namespace tobrin {
using namespace platform;

namespace {
constexpr double kQuitSaveSeconds = 3;

template <class T>
T* keep(Engine& engine, const char* name) {
    GameObject* go = GameObject::create(name);
    engine.scenes().dontDestroyOnLoad(go);
    return go->addComponent<T>();
}

// The achievements manager is authored content (its list and its pop-up) in the scene bundle.
void keepAchievements(Engine& engine, BundleStore& bundles) {
    AchievementsManager* achievements = nullptr;
    Bundle* scene = bundles.openNow("scene");
    if (TemplateAsset* t = scene ? scene->load<TemplateAsset>("AchievementsManager") : nullptr) {
        if (GameObject* go = Templates::instantiate(t->data)) {
            engine.scenes().dontDestroyOnLoad(go);
            achievements = go->getComponent<AchievementsManager>();
        }
    }
    if (!achievements) {
        Log::error("no \"AchievementsManager\" template in the scene bundle: no achievements");
        achievements = keep<AchievementsManager>(engine, "AchievementsManager");
    }
    achievements->bundles = &bundles;
}
}  // namespace

GameBoot::GameBoot(Engine& engine, BundleStore& bundles, bool title) : engine_(engine) {
    physics_ = std::make_unique<PhysicsWorld>(&engine);
    // Sprites are found by name in whichever bundle holds them.
    DisplayList::setSpriteResolver([&bundles](const std::string& name) -> const SpriteAsset* {
        for (Bundle* b : bundles.loaded())
            if (const SpriteAsset* s = b->load<SpriteAsset>(name))
                return s;
        return nullptr;
    });
    GameScene::registerComponentTypes();
    GameScene::registerScene();

    // The long-lived managers. The bundle manager comes first: on a first start the data
    // manager asks it for the device's quality class.
    engine.scenes().createScene("Persistent");
    FirebaseManager::titleChecks = title;
    keep<AssetBundle_Manager>(engine, "Asset Bundle Manager")->store = &bundles;
    keep<FirebaseManager>(engine, "FirebaseManager");
    keep<DataManager>(engine, "DataManager");
    // The languages, right after the settings they store the choice in: applying the starting
    // language writes the settings file, so a first start leaves one.
    keep<TranslateManager>(engine, "TranslateManager");
    keep<SceneController>(engine, "SceneController");
    keep<PersistentManager>(engine, "PersistentManager");
    keep<SoundManager>(engine, "SoundManager");
    keep<MusicManager>(engine, "MusicManager");
    keep<AdvertManager>(engine, "AdvertManager");
    keepAchievements(engine, bundles);
    // The title screen signs a player in. Without it (demos, scripts, pictures), with a backend,
    // the player is signed in and his records are loaded before the game scene opens. These
    // frames come before the program's first: a run never depends on how long the backend took.
    FirebaseManager* backend = FirebaseManager::instance.get();
    if (!title && backend && backend->auth && !DataManager::readOnly) {
        AutoSignIn* signIn = keep<AutoSignIn>(engine, "Sign In");
        while (!signIn->done && !engine.quitRequested()) {
            engine.frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // The intro cutscene plays over "Persistent"; when it ends or is skipped, the scene
    // controller opens the title. Every other mode opens the game scene at once, so a run
    // starts at the same frame in all of them.
    SceneController* scenes = SceneController::instance.get();
    PersistentManager* persistent = PersistentManager::instance.get();
    if (title && scenes && persistent) {
        scenes->startingScene = IntroManager::kStartingSceneName;
        persistent->BootCutscene();
        return;
    }
    engine.scenes().loadScene(GameScene::kName);
}

std::optional<FolderLock> GameBoot::OpenDataFolder(const std::string& folder,
                                                   const std::string& logFile, std::string& error) {
    if (!folder.empty())
        Paths::setDataFolder(folder);
    const std::string path = Paths::dataFolder();
    std::string why;
    bool inUse = false;
    pid_t holder = 0;
    std::optional<FolderLock> lock = FolderLock::acquire(path, &why, &inUse, &holder);
    if (!lock && inUse) {
        error = "the data folder " + path + " is in use by another running tobrin" +
                (holder > 0 ? " (process " + std::to_string(holder) + ")" : std::string()) +
                "; close it first, or start this one with --data-dir ANOTHER_FOLDER";
        return std::nullopt;
    }
    // Opened only once the folder is ours, so that a refused program writes nothing there.
    if (!logFile.empty())
        Log::openFile(path + "/" + logFile);
    if (!lock) {
        Log::warning("the data folder cannot be held (" + why + "): saves may fail");
        return FolderLock();
    }
    if (const int stale = Files::removeStaleTemporaries(path))
        Log::info("removed " + std::to_string(stale) + " temporary file(s) of an interrupted save");
    return lock;
}

GameBoot::~GameBoot() {
    // Saves still on their way get a last chance; what does not land is kept for the next start.
    if (DataManager* data = DataManager::instance.get())
        data->FinishSaves(kQuitSaveSeconds);
    DisplayList::setSpriteResolver(nullptr);
    FirebaseManager::titleChecks = false;  // like the resolver, a setting of this boot only
}

void GameBoot::printSummary(std::FILE* out) const {
    GameManager* gm = GameManager::instance.get();
    CameraGroupTrack* group = CameraGroupTrack::instance.get();
    DataManager* data = DataManager::instance.get();
    if (gm && gm->runStartFrame > 0)
        std::fprintf(out, "  run began     frame %llu\n",
                     static_cast<unsigned long long>(gm->runStartFrame));
    else
        std::fprintf(out, "  run began     not yet (the horde had not reached the camera group)\n");
    if (gm) {
        std::fprintf(out, "  in run        %s\n", gm->inGame ? "yes" : "no");
        std::fprintf(out, "  distance      %.1f m\n", gm->stats.totalDistance);
        std::fprintf(out, "  play time     %.2f s\n", gm->stats.totalPlayTime);
        std::fprintf(out, "  horde deaths  %d, fall deaths %d\n", gm->stats.hordeDeaths,
                     gm->stats.fallDeaths);
        std::fprintf(out, "  jumps, dashes %d, %d\n", gm->stats.timesJumped, gm->stats.timesDashed);
    }
    if (group)
        std::fprintf(out, "  camera speed  %.2f u/s\n", group->velocityH);
    if (data) {
        std::fprintf(out, "  quality       %d\n", data->localData.qualitySettings);
        const UserData& r = data->firebaseGameData;
        std::fprintf(out, "  record        %d coins, %d gems, best %.1f m, %d runs\n", r.totalCoins,
                     r.totalGems, r.totalDistance, r.stats.gamesPlayed);
    }
}

}  // namespace tobrin
