// Scene switches behind the fader, the loading bar, the objects kept across scene changes,
// the store links and the intro cutscene.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "boot/AssetBundle_Manager.h"
#include "boot/SceneController.h"
#include "core/GameManager.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Template.h"
#include "platform/io/Bundle.h"
#include "platform/io/Paths.h"
#include "platform/system/Opener.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiText.h"
#include "services/DataManager.h"
#include "tests/support/ScopedInstance.h"
#include "ui/CutsceneManager.h"
#include "ui/PersistentManager.h"
#include "ui/Registration.h"
#include "ui/TranslateManager.h"

using namespace tobrin;
using namespace platform;

namespace {

// "Persistent" with the scene controller, the error panel's manager and the bundles, as the
// boot makes them, and three small scenes to switch between.
class SceneTransitionTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        Paths::setStreamingAssets(std::string(TOBRIN_BIN_DIR) + "/StreamingAssets");
        // Each scene builds one object under a name of its own, so a test can tell with
        // GameObject::find whether a scene was really built or torn down, not only which name is
        // active.
        SceneRegistry::add("IntroScene", [](Scene&) { GameObject::create("Intro Thing"); });
        SceneRegistry::add("Login", [](Scene&) { GameObject::create("Login Thing"); });
        SceneRegistry::add("GameScene", [](Scene&) { GameObject::create("Game Thing"); });
        engine = std::make_unique<Engine>();
        engine->scenes().createScene("Persistent");
        RegisterUiTypes();
        store = std::make_unique<BundleStore>(Paths::bundleFolder());
        engine->addSystem(store.get());
        // The manager only borrows the store. The fixture owns it, and the pointer is set before
        // the first frame below, so the manager has its store by the time frames run.
        bundles = keep("Asset Bundle Manager")->addComponent<AssetBundle_Manager>();
        bundles->store = store.get();
        sc = keep("SceneController")->addComponent<SceneController>();
        pm = keep("PersistentManager")->addComponent<PersistentManager>();
        keep("TranslateManager")->addComponent<TranslateManager>();
        // One frame with all four managers in place, so that a test body starts after their first
        // update.
        engine->frame();
    }
    // The launcher and the device are static and would leak into the next test; the launcher may
    // also hold a reference to a vector local to a test that has ended. The engine goes before the
    // store because it was given a raw pointer to the store as a system.
    void TearDown() override {
        Opener::setLauncher({});
        DataManager::SetDevice(DataManager::Device::Windows);
        engine.reset();
        store.reset();
    }
    GameObject* keep(const char* name) {
        GameObject* g = GameObject::create(name);
        engine->scenes().dontDestroyOnLoad(g);
        return g;
    }
    // Frames until the routine is done (bounded).
    int runUntilDone(const RoutineHandle& h, int limit = 600) {
        // A result equal to the limit usually means that the routine never ended. At 60 frames a
        // second the 600 frames are ten seconds, far above the 184 frames the longest case here
        // allows, so a stuck routine fails the caller's upper bound instead of hanging the test.
        int frames = 0;
        while (frames < limit && h.running()) {
            engine->frame();
            ++frames;
        }
        return frames;
    }
    // With no active scene this gives a readable text, so a comparison fails with a message
    // instead of reading through a null pointer.
    std::string activeName() const {
        Scene* s = engine->scenes().activeScene();
        return s ? s->name() : "<none>";
    }

    // Left to the members' own destruction, the store would go first, being declared later.
    // TearDown therefore resets both by hand in the opposite order.
    std::unique_ptr<Engine> engine;
    std::unique_ptr<BundleStore> store;
    // These three point to components owned by their game objects and are dead once the engine is
    // reset.
    AssetBundle_Manager* bundles = nullptr;
    SceneController* sc = nullptr;
    PersistentManager* pm = nullptr;
};

// Both cases run in one engine, so the second switch starts from the scene and the fader state
// that the first one left.
TEST_F(SceneTransitionTest, ASwitchFadesLoadsAndKeepsThePersistentManagers) {
    struct Case {
        const char* target;
        bool darkAfter;
        bool barShown;
        // Login has three timed seconds, 3 x 60 = 180 frames, and the game scene two, 2 x 60 =
        // 120. The upper bounds leave four frames for the load and the steps between the waits.
        int minFrames, maxFrames;  // 60 frames a second
    };
    // Any other scene: 1 s fade, 1 s wait, the load, 1 s fade. The game scene stays dark.
    const Case cases[] = {{"Login", false, false, 180, 184}, {"GameScene", true, true, 120, 124}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // The bar is hidden first, so a bar shown at the end was put there by the switch itself.
        sc->LoadSliderState(false);
        pm->mainKey = "kept state";
        RoutineHandle h = sc->startRoutine(sc->FadeAndSwitchScenes(c.target));
        engine->frame();
        // The flag is already set after one frame, long before the one-second fade is over: it
        // marks that darkening has begun, not that the screen is black.
        EXPECT_TRUE(sc->dark);
        // The 1 is the frame stepped above for the check of the dark flag.
        const int frames = 1 + runUntilDone(h);
        EXPECT_GE(frames, c.minFrames);
        EXPECT_LE(frames, c.maxFrames);
        EXPECT_EQ(sc->dark, c.darkAfter);
        EXPECT_EQ(sc->sliderShown, c.barShown);
        EXPECT_EQ(activeName(), c.target);
        EXPECT_NE(GameObject::find(std::string(c.target) == "Login" ? "Login Thing" : "Game Thing"),
                  nullptr);
        // The persistent managers and their state survive the switch.
        EXPECT_EQ(SceneController::instance.get(), sc);
        EXPECT_EQ(PersistentManager::instance.get(), pm);
        EXPECT_EQ(pm->mainKey, "kept state");
    }
}

// With persistentLoads set, the starting scene is loaded beside "Persistent" instead of in its
// place. A later switch then swaps only the active scene, so "Persistent" must still be found
// while the intro scene and its object are gone.
TEST_F(SceneTransitionTest, AdditiveLoadsLeavePersistentAndReplaceTheActiveScene) {
    sc->persistentLoads = true;
    runUntilDone(sc->startRoutine(sc->PersistentLoad()));
    for (int i = 0; i < 3; ++i)
        engine->frame();
    EXPECT_EQ(activeName(), "IntroScene");
    sc->FadeAndLoadScene("Login");
    // No routine handle is kept here, so the test steps a fixed count: 400 frames cover the
    // roughly 180 that a switch to Login takes.
    for (int i = 0; i < 400; ++i)
        engine->frame();
    EXPECT_EQ(activeName(), "Login");
    EXPECT_NE(engine->scenes().getSceneByName("Persistent"), nullptr);
    EXPECT_EQ(engine->scenes().getSceneByName("IntroScene"), nullptr)
        << "the scene left is unloaded";
    EXPECT_EQ(GameObject::find("Intro Thing"), nullptr);
    EXPECT_NE(GameObject::find("Login Thing"), nullptr);
    EXPECT_FALSE(sc->dark);
}

// Here persistentLoads is left alone, so loading the starting scene takes "Persistent" down with
// whatever is not on the keep list. Two objects from the same scene, one listed and one not, show
// that the list makes the difference.
TEST_F(SceneTransitionTest, TheKeepListSurvivesTheSingleLoadOfTheStartingScene) {
    GameObject* listener = GameObject::create("Audio Listener");  // in "Persistent" itself
    GameObject* dropped = GameObject::create("Not Kept");
    // The entry has to be in the list before the load routine starts, since the load is what
    // destroys the rest.
    pm->dontDestroyOnLoad.emplace_back(listener);
    sc->startRoutine(sc->PersistentLoad());
    for (int i = 0; i < 3; ++i)
        engine->frame();
    EXPECT_EQ(activeName(), "IntroScene");
    // Comparing pointers proves that the same object lived on, not that a new one took its name.
    // The dropped object is looked up by name only, because its pointer is no longer valid.
    EXPECT_EQ(GameObject::find("Audio Listener"), listener);
    EXPECT_EQ(GameObject::find("Not Kept"), nullptr);
    (void)dropped;
}

TEST_F(SceneTransitionTest, TheBarShowsCaptionsOnTheEditorOnly) {
    struct Case {
        DataManager::Device device;
        const char* caption;
    };
    const Case cases[] = {{DataManager::Device::Editor, "Loading menu"},
                          {DataManager::Device::Android, ""},
                          {DataManager::Device::Windows, ""}};
    for (const Case& c : cases) {
        DataManager::SetDevice(c.device);
        sc->UpdateLoadSlider(0.25f, "Loading menu");
        EXPECT_EQ(sc->text->text, c.caption);
        // The fill is the width of the slider's rectangle, so 0.25 must give a quarter of
        // kBarWidth on each device, with or without a caption.
        EXPECT_FLOAT_EQ(sc->slider->gameObject()->getComponent<UiRect>()->sizeDelta.x,
                        SceneController::kBarWidth * 0.25f);
    }
    sc->UpdateLoadSlider(2.0f, "");
    EXPECT_FLOAT_EQ(sc->sliderValue, 1.0f) << "the fill never leaves the bar";
    sc->LoadSliderState(true);
    EXPECT_TRUE(sc->loadSlider->activeSelf());
}

TEST_F(SceneTransitionTest, StoreLinksOpenOnlyPlainHttpsOnTheirPhone) {
    std::vector<std::string> opened;
    Opener::setLauncher([&opened](const std::string& a) {
        opened.push_back(a);
        return true;
    });
    pm->androidStoreLink = "https://store.example/tobrin";
    pm->iPhoneStoreLink = "javascript:alert(1)";
    DataManager::SetDevice(DataManager::Device::Android);
    pm->UpdateVersion();
    DataManager::SetDevice(DataManager::Device::IPhone);
    pm->UpdateVersion();  // refused: not https
    DataManager::SetDevice(DataManager::Device::Windows);
    pm->UpdateVersion();  // no store on a desktop
    // Three calls leave one entry: the iPhone link is stopped before it reaches the launcher, and
    // Windows opens nothing although both links are set.
    EXPECT_EQ(opened, std::vector<std::string>{"https://store.example/tobrin"});
}

TEST_F(SceneTransitionTest, TheVersionErrorLeavesAPhoneOnlyTheUpdate) {
    DataManager::SetDevice(DataManager::Device::Android);
    pm->DisplayError("app_version_under_a", "app_version_under_b", false, "1.0", "1.2");
    EXPECT_TRUE(pm->updateVersionButton->activeSelf());
    EXPECT_FALSE(pm->errorReturnButton->activeSelf());
    pm->RemoveError();
    DataManager::SetDevice(DataManager::Device::Windows);
    pm->DisplayError("login_connection_none_a", "", true, "", "");
    EXPECT_TRUE(pm->errorReturnButton->activeSelf());
    // The arguments are the same as on the phone above and only the device differs, so the device
    // decides which button shows. The call also replaces an error that is still on screen, without
    // RemoveError in between.
    pm->DisplayError("app_version_under_a", "app_version_under_b", false, "1.0", "1.2");
    EXPECT_FALSE(pm->updateVersionButton->activeSelf());
    EXPECT_TRUE(pm->errorReturnButton->activeSelf());
}

// The authored cutscene from the packed "cutscene" bundle.
class CutsceneTest : public SceneTransitionTest {
protected:
    // Starts the cutscene and allows it three frames to appear. The result is null if it does not,
    // so callers assert on it before use.
    CutsceneManager* play() {
        pm->LoadCutscene();
        for (int i = 0; i < 3 && !CutsceneManager::instance; ++i)
            engine->frame();
        engine->frame();  // its first frame: the first panel
        return CutsceneManager::instance.get();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine->frame();
    }
};

TEST_F(CutsceneTest, ItHasPanelsShownInTurnWithTranslatedCaptions) {
    CutsceneManager* cm = play();
    ASSERT_NE(cm, nullptr);
    EXPECT_GE(cm->panels.size(), 3u);
    EXPECT_EQ(cm->shownPanel, 0);
    GameObject* root = cm->gameObject();
    EXPECT_FLOAT_EQ(root->transform().localScale().x, 1.1f);
    UiText* caption = Ui::find<UiText>(cm->panels[0].get(), "Caption");
    ASSERT_NE(caption, nullptr);
    // The test asks only that the text is no longer the key, so it holds in whichever language is
    // active.
    EXPECT_NE(caption->text, "cutscene_1") << "the key is translated";
    // Seconds become frames at 60 a second. The cast rounds down, and the two extra frames carry
    // the clock past the change of panel without reaching the next one.
    frames(static_cast<int>(cm->panelSeconds * 60) + 2);
    EXPECT_EQ(cm->shownPanel, 1);
}

TEST_F(CutsceneTest, HoldingSkipsAndReleasingEarlierResets) {
    CutsceneManager* cm = play();
    ASSERT_NE(cm, nullptr);
    cm->PointerDown();
    EXPECT_TRUE(cm->skipButton->activeSelf());
    // Half the hold time is enough to show progress but too short to complete the skip.
    frames(static_cast<int>(cm->holdTime * 60) / 2);
    EXPECT_GT(cm->holdingValue, 0);
    cm->PointerUp();
    EXPECT_EQ(cm->holdingValue, 0);
    EXPECT_FALSE(cm->skipButton->activeSelf());
    EXPECT_FALSE(cm->completed);
    cm->PointerDown();
    // The release put the progress back to 0, so the second press needs the full hold time again,
    // plus two frames for rounding.
    frames(static_cast<int>(cm->holdTime * 60) + 2);
    EXPECT_TRUE(cm->completed);
    // The boot cutscene hands over to the starting scene and goes away with its bundle.
    frames(40);
    EXPECT_EQ(CutsceneManager::instance.get(), nullptr);
    EXPECT_EQ(GameObject::find("Canvas - Cutscene"), nullptr);
    EXPECT_EQ(bundles->GetBundle("cutscene"), nullptr);
    EXPECT_EQ(activeName(), "IntroScene");
}

// BootCutscene must hold back while the bundle manager's start-up flag is false and go on by
// itself once it turns true. The test flips the flag by hand and does not call BootCutscene again.
TEST_F(CutsceneTest, TheBootCutsceneWaitsForTheBundleStartUp) {
    bundles->assetBundleManagerAwakeEnded = false;
    pm->BootCutscene();
    frames(10);
    EXPECT_EQ(CutsceneManager::instance.get(), nullptr);
    bundles->assetBundleManagerAwakeEnded = true;
    for (int i = 0; i < 5 && !CutsceneManager::instance; ++i)
        engine->frame();
    EXPECT_NE(CutsceneManager::instance.get(), nullptr);
}

// With a run manager present, the end of the cutscene must not load the starting scene. The same
// ending without one, in the skip test above, does go to the intro scene.
TEST_F(CutsceneTest, AReplayFromTheOptionsKeepsTheScene) {
    GameObject* g = GameObject::create("Game Manager");
    ScopedInstance<GameManager> run(nullptr);
    {
        // Made before the run manager claims: it stays a bare marker of the game scene.
        ScopedInstance<SceneController> none(nullptr);
        run.set(g->addComponent<GameManager>());
    }
    CutsceneManager* cm = play();
    ASSERT_NE(cm, nullptr);
    // Played to its end.
    frames(static_cast<int>(cm->panelSeconds * 60 * cm->panels.size()) + 40);
    EXPECT_EQ(CutsceneManager::instance.get(), nullptr);
    EXPECT_EQ(activeName(), "Persistent");
    EXPECT_EQ(GameObject::find("Intro Thing"), nullptr);
}

}  // namespace

// A picture of the loading bar over the dark fader, for a look by eye: set
// TOBRIN_SCENE_SHOTS to a folder and run under a display.
#include "tests/support/PictureRun.h"

TEST(ScenePictures, WritesTheLoadingBar) {
    const char* out = std::getenv("TOBRIN_SCENE_SHOTS");
    if (!out)
        GTEST_SKIP() << "set TOBRIN_SCENE_SHOTS to write the picture";
    std::unique_ptr<PictureRun> run = PictureRun::open("Loading bar", 1280, 720);
    if (!run)
        GTEST_SKIP() << "no window";
    // Four seconds at 60 frames a second for the program to come up and make its scene controller.
    for (int i = 0; i < 240; ++i)
        run->engine->frame();
    SceneController* sc = SceneController::instance.get();
    ASSERT_NE(sc, nullptr);
    // The bar writes its caption only on the editor device, so the picture needs it. The device is
    // static and is set back at the end; the check on the picture is an EXPECT, so a failed write
    // still reaches that line.
    DataManager::SetDevice(DataManager::Device::Editor);
    sc->startRoutine(sc->FadeIn());
    sc->LoadSliderState(true);
    sc->UpdateLoadSlider(0.6f, "Loading game");
    // The fade takes one second, 60 frames, so after 70 the fader is fully dark behind the bar.
    for (int i = 0; i < 70; ++i)
        run->engine->frame();
    EXPECT_TRUE(run->shoot(std::string(out) + "/loading-bar.png"));
    DataManager::SetDevice(DataManager::Device::Windows);
}
