/*
 * Builds the options, credits and vest menus from their real templates and drives them through the
 * handlers of HUDButtons, as a press would. The effect is then compared in three places: the
 * settings in memory, the widgets on screen and the settings file, read back from a data folder
 * made for the test. Smaller parts such as the link opener, the statistics texts and the tilt are
 * driven directly. The device, the link launcher, the quality settings and the clipboard sink are
 * static, so whatever a test changes there has to be put back. The last test only writes pictures
 * and skips itself unless asked.
 */
#include <gtest/gtest.h>

#include <any>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "boot/AssetBundle_Manager.h"
#include "economy/AchievementsManager.h"
#include "haptics/OWOTCPClient.h"
#include "level/RandomizeLightAnimIndex.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Template.h"
#include "platform/input/Input.h"
#include "platform/input/InputScript.h"
#include "platform/io/Bundle.h"
#include "platform/io/Paths.h"
#include "platform/render/QualitySettings.h"
#include "platform/system/Clipboard.h"
#include "platform/system/Opener.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiInputField.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiScrollbar.h"
#include "platform/ui/UiText.h"
#include "platform/ui/UiToggle.h"
#include "platform/window/SdlWindow.h"
#include "player/PlayerController.h"
#include "services/DataManager.h"
#include "services/FirebaseManager.h"
#include "tests/platform/LoopbackListener.h"
#include "tests/support/TestFolder.h"
#include "ui/Credits.h"
#include "ui/CutsceneManager.h"
#include "ui/HUDButtons.h"
#include "ui/HUD_Manager.h"
#include "ui/KeyBindingCapture.h"
#include "ui/PersistentManager.h"
#include "ui/PostProcessing_Manager.h"
#include "ui/Registration.h"
#include "ui/SmallWidgets.h"
#include "ui/StatsText.h"
#include "ui/TranslateText.h"

using namespace tobrin;
using namespace platform;
namespace fs = std::filesystem;

namespace {

// Reads the template from the source tree, so the tests see the menus as authored, without a
// bundle. If the file is missing the parser gets an empty stream and throws, which fails the test
// at once.
nlohmann::json menuTemplate(const std::string& name) {
    std::ifstream in(std::string(TOBRIN_SOURCE_DIR) + "/content/menu/templates/" + name + ".json");
    return nlohmann::json::parse(in);
}

// The options screen built from its template over the device settings of a data folder of
// its own, with scripted keys, on the desktop player.
class OptionsTest : public ::testing::Test {
protected:
    // The data folder is set before the DataManager is made, so no settings outside the test's
    // folder are read or written. The device is forced to the desktop, which makes default keys
    // and quality limits the same on every host.
    void SetUp() override {
        Log::setQuiet(true);
        folder = freshTestFolder("tobrin-options");
        Paths::setDataFolder(folder.string());
        engine = std::make_unique<Engine>();
        engine->scenes().createScene("Test");
        auto source = std::make_unique<InputScript>();
        // Taken before the script is moved into the Input, which owns it from then on. The pointer
        // stays good until TearDown resets the input.
        keys = source.get();
        input = std::make_unique<Input>(std::move(source));
        engine->addSystem(input.get());
        RegisterUiTypes();
        DataManager::SetDevice(DataManager::Device::Windows);
        bundles = GameObject::create("Asset Bundle Manager")->addComponent<AssetBundle_Manager>();
        GameObject* dm = GameObject::create("DataManager");
        data = dm->addComponent<DataManager>();
        hud = GameObject::create("HUD & Menu Manager")->addComponent<HUD_Manager>();
    }
    // The static state is put back here, and not only at the end of the tests, because a failed
    // ASSERT leaves a test early. The engine goes before the input, of which it holds a raw
    // pointer.
    void TearDown() override {
        Opener::setLauncher({});
        QualitySettings::reset();
        DataManager::SetDevice(DataManager::Device::Windows);
        engine.reset();
        input.reset();
        fs::remove_all(folder);
    }
    // The frame after instantiating lets the menu's components start, so that the widgets already
    // show the settings when the caller reads them. Gives null when the template has no HUDButtons
    // on its root.
    HUDButtons* build(const char* menu) {
        GameObject* g = Templates::instantiate(menuTemplate(menu));
        engine->frame();
        return g ? g->getComponent<HUDButtons>() : nullptr;
    }
    // Built on first use and then kept for the test. A test that needs other settings or another
    // device must set them before the first call, since the menu takes them over as it starts.
    HUDButtons* options() {
        if (!options_)
            options_ = build("Options Menu");
        return options_;
    }
    // What the settings file holds now.
    LocalData saved() {
        // Local_Load writes into the live settings, so they are put aside and restored afterwards.
        // That way a value changed in memory but not saved survives the look at the file, which
        // the quality test relies on.
        const LocalData memory = data->localData;
        data->Local_Load();
        LocalData onDisk = data->localData;
        data->localData = memory;
        return onDisk;
    }

    fs::path folder;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<Input> input;
    InputScript* keys = nullptr;
    AssetBundle_Manager* bundles = nullptr;
    DataManager* data = nullptr;
    HUD_Manager* hud = nullptr;
    // Null until options() is first called. The object belongs to the scene and goes with the
    // engine.
    HUDButtons* options_ = nullptr;
};

TEST_F(OptionsTest, EachToggleStoresAndSavesItsSetting) {
    // The member pointer lets one loop read and compare the right field for each toggle, in memory
    // and in the loaded copy alike.
    struct Case {
        const char* toggle;
        const char* message;
        bool LocalData::*field;
    };
    const Case cases[] = {
        {"sfxToggle", "OptionsMenu_SFXToggle", &LocalData::sfxOn},
        {"musicToggle", "OptionsMenu_MusicToggle", &LocalData::musicOn},
        {"voiceToggle", "OptionsMenu_VoiceToggle", &LocalData::voicesOn},
        {"tutorialToggle", "OptionsMenu_PlayTutorialToggle", &LocalData::playTutorial},
        {"postProcessingToggle", "OptionsMenu_PostProcessingToggle", &LocalData::postProcessing},
    };
    HUDButtons* menu = options();
    ASSERT_NE(menu, nullptr);
    for (const Case& c : cases) {
        UiToggle* t = Ui::find<UiToggle>(menu->gameObject(), c.toggle);
        ASSERT_NE(t, nullptr) << c.toggle;
        EXPECT_EQ(t->message, c.message);
        EXPECT_EQ(t->isOn(), data->localData.*c.field) << c.toggle << " shows the setting";
        // Both values are worked out before the loop starts, so the setting is first flipped and
        // then put back. From true the states are false, then true; saving is seen in both
        // directions.
        for (bool state : {!(data->localData.*c.field), data->localData.*c.field}) {
            // The value travels in a std::any holding a bool, as a toggle would send it. The call
            // returns whether the menu knows the message, so a misspelt name fails here.
            ASSERT_TRUE(menu->handleMessage(c.message, std::any(state))) << c.message;
            EXPECT_EQ(data->localData.*c.field, state) << c.message;
            EXPECT_EQ(saved().*c.field, state) << c.message << " saves";
        }
    }
}

TEST_F(OptionsTest, ThePostProcessingObjectIsActiveExactlyWhileTheOptionIsOn) {
    // Set before the manager exists, so that its start has something to apply: the effect object
    // is active by default and must be switched off.
    data->localData.postProcessing = false;
    GameObject* manager = GameObject::create("PostProcessing");
    GameObject* effect = GameObject::create("Post Processing");
    effect->setParent(manager);
    manager->addComponent<PostProcessing_Manager>();
    engine->frame();
    EXPECT_FALSE(effect->activeSelf()) << "applied when the manager starts";
    HUDButtons* menu = options();
    // Starts from off, so each of the three values is a real change, and both directions are
    // covered.
    for (bool on : {true, false, true}) {
        menu->OptionsMenu_PostProcessingToggle(on);
        EXPECT_EQ(effect->activeSelf(), on);
        EXPECT_EQ(QualitySettings::postProcessing(), on);
    }
}

TEST_F(OptionsTest, ChoosingTheQualityInUseDoesNothing) {
    HUDButtons* menu = options();
    GameObject* blocker = Ui::findObject(menu->gameObject(), "qualityChangeBlocker");
    ASSERT_NE(blocker, nullptr);
    data->localData.qualitySettings = 1;
    data->Local_Save();
    // This unsaved change is the detector: the file still says true, and any save during the next
    // call would carry false into it.
    data->localData.musicOn = false;  // not saved: a save would write it
    menu->OptionsMenu_QualitySetButton(1);
    EXPECT_FALSE(blocker->activeSelf());
    EXPECT_TRUE(saved().musicOn) << "nothing was saved";

    menu->OptionsMenu_QualitySetButton(2);
    EXPECT_TRUE(blocker->activeSelf()) << "a new level covers the screen while it applies";
    EXPECT_EQ(saved().qualitySettings, 2);
    // The level is applied over several frames. The limit keeps a cover that never lifts from
    // hanging the test, and the check after the loop then reports it.
    for (int i = 0; i < 200 && blocker->activeSelf(); ++i)
        engine->frame();
    EXPECT_FALSE(blocker->activeSelf()) << "uncovered once the level is applied";
    GameObject* q = Ui::findObject(menu->gameObject(), "qualityButtons");
    ASSERT_NE(q, nullptr);
    ASSERT_EQ(q->childCount(), 3u);
    // The "Image" under each quality button is the mark of the chosen one, and the button's place
    // among its siblings is its level, 0 to 2.
    EXPECT_TRUE(Ui::findObject(q->child(2), "Image")->activeSelf());
    EXPECT_FALSE(Ui::findObject(q->child(1), "Image")->activeSelf());
    // A desktop's first start stores its grade, 3: the highest level shows as chosen.
    data->localData.qualitySettings = 3;
    menu->UpdateButtonStates();
    EXPECT_TRUE(Ui::findObject(q->child(2), "Image")->activeSelf());
    EXPECT_FALSE(Ui::findObject(q->child(0), "Image")->activeSelf());
}

TEST_F(OptionsTest, AQualityChangeRedrawsTheLightsWithoutMovingTheSharedGenerator) {
    HUDButtons* menu = options();
    // Low quality is set before the lamp starts, so its first index already has to be the unlit
    // one.
    data->localData.qualitySettings = 0;
    GameObject* lamp = GameObject::create("Lamp");
    auto* light = lamp->addComponent<RandomizeLightAnimIndex>();
    engine->frame();
    // Valid patterns are numbered below kPatterns, so the count itself serves as the index for no
    // pattern. After the change the index must be below it.
    EXPECT_EQ(light->Index(), RandomizeLightAnimIndex::kPatterns) << "low quality: lamps unlit";
    Random::global().initState(5);
    // A copy of the generator's state, taken after seeding. If the quality change drew even one
    // number from the shared generator, the next draws of the two would differ at the end.
    const Random before = Random::global();
    menu->OptionsMenu_QualitySetButton(2);
    engine->run(200);
    EXPECT_LT(light->Index(), RandomizeLightAnimIndex::kPatterns) << "redrawn at the new level";
    // Drawing changes the generator, so the constant copy is copied once more to draw from.
    Random a = before;
    EXPECT_EQ(Random::global().nextU32(), a.nextU32()) << "a run after it plays the same";
}

TEST_F(OptionsTest, QualityButtonsAboveTheDeviceGradeAreDisabled) {
    // Device and memory are set before the menu is built, because the buttons are enabled or
    // disabled as it starts.
    DataManager::SetDevice(DataManager::Device::Android);
    bundles->memoryOverrideMegabytes = 1500;  // an Android phone of quality class 1
    ASSERT_EQ(bundles->GetDeviceQuality(), 1);
    HUDButtons* menu = options();
    GameObject* q = Ui::findObject(menu->gameObject(), "qualityButtons");
    ASSERT_NE(q, nullptr);
    for (size_t i = 0; i < q->childCount(); ++i) {
        UiButton* b = Ui::find<UiButton>(q->child(i), "Button");
        ASSERT_NE(b, nullptr);
        // With class 1 the buttons at 0 and 1 stay usable and the one at 2 is disabled.
        EXPECT_EQ(b->interactable, i <= 1) << "quality " << i;
    }
}

TEST_F(OptionsTest, SwapInputWrapsAfterBigButtonsAndShowsTheKey) {
    // Set before the menu is built, so the label's first key is known to be the one for small
    // buttons.
    data->localData.controlsType = 0;
    HUDButtons* menu = options();
    TranslateText* t = Ui::find<TranslateText>(menu->gameObject(), "inputText");
    ASSERT_NE(t, nullptr);
    // The tag is the translation key, not the shown text, so the check holds in any language.
    EXPECT_EQ(t->textTag, "options_SmallButtons");
    hud->SwapInput();
    EXPECT_EQ(data->localData.controlsType, 1);
    EXPECT_EQ(t->textTag, "options_BigButtons");
    hud->SwapInput();
    EXPECT_EQ(data->localData.controlsType, 0) << "1 wraps to 0";
    EXPECT_EQ(t->textTag, "options_SmallButtons");
    EXPECT_EQ(saved().controlsType, 0);
}

TEST_F(OptionsTest, TheSideButtonOfTheSideInUseIsDisabled) {
    HUDButtons* menu = options();
    UiButton* left = Ui::find<UiButton>(menu->gameObject(), "setDashLeftButton");
    UiButton* right = Ui::find<UiButton>(menu->gameObject(), "setDashRightButton");
    ASSERT_TRUE(left && right);
    // Stored side 1 is the dash on the left: the left button asks for it.
    ASSERT_TRUE(menu->handleMessage(left->message, std::any()));
    EXPECT_EQ(data->localData.controlsSide, 1);
    EXPECT_FALSE(left->interactable);
    EXPECT_TRUE(right->interactable);
    ASSERT_TRUE(menu->handleMessage(right->message, std::any()));
    EXPECT_EQ(data->localData.controlsSide, 0);
    EXPECT_TRUE(left->interactable);
    EXPECT_FALSE(right->interactable);
    EXPECT_EQ(saved().controlsSide, 0);
}

TEST_F(OptionsTest, AKeyBindingSurvivesASaveAndALoad) {
    HUDButtons* menu = options();
    KeyBindingCapture* capture = Ui::find<KeyBindingCapture>(menu->gameObject(), "keyBindings");
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(PlayerController::JumpKey(), Key::N) << "the desktop's own key without a binding";

    // The press only starts the waiting; the key is taken from the input of a later frame. That is
    // why a frame runs before each tap and another one after it.
    menu->OptionsMenu_JumpKeyButton();
    engine->frame();
    keys->tap(Key::Return);  // the menus' key: not a binding
    engine->frame();
    EXPECT_EQ(capture->Waiting(), KeyBindingCapture::Action::Jump);
    // The refused Return left the capture waiting, so this key is taken without pressing the
    // button again, and is stored by its name, "K".
    keys->tap(Key::K);
    engine->frame();
    EXPECT_EQ(capture->Waiting(), KeyBindingCapture::Action::None);
    EXPECT_EQ(PlayerController::JumpKey(), Key::K);
    EXPECT_EQ(saved().jumpKey, "K");

    // Escape gives up and keeps the old key.
    menu->OptionsMenu_DashKeyButton();
    engine->frame();
    keys->tap(Key::Escape);
    engine->frame();
    EXPECT_EQ(capture->Waiting(), KeyBindingCapture::Action::None);
    EXPECT_EQ(PlayerController::DashKey(), Key::M);

    // A fresh start reads it back.
    data->localData = LocalData();
    data->Local_Load();
    EXPECT_EQ(data->localData.jumpKey, "K");
    EXPECT_EQ(PlayerController::JumpKey(), Key::K);

    // A settings file from before the bindings keeps the device's keys.
    LocalData old;
    std::ifstream in(std::string(TOBRIN_TEST_DATA) + "/local_settings.json");
    ASSERT_TRUE(records::parse(
        old, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())));
    EXPECT_EQ(old.jumpKey, "");
    data->localData = old;
    EXPECT_EQ(PlayerController::JumpKey(), Key::N);
    EXPECT_EQ(PlayerController::DashKey(), Key::M);
}

TEST_F(OptionsTest, CreditsCountTheAchievementOnceWhenTheAutomaticScrollEnds) {
    auto* ach = GameObject::create("AchievementsManager")->addComponent<AchievementsManager>();
    // A list of just the one achievement, so that the manager knows the id the credits report.
    ach->achievementsList = {{Credits::kAchievement}};
    HUDButtons* menu = build("Credits Menu");
    ASSERT_NE(menu, nullptr);
    // The argument includes inactive objects, so the component is found whether or not its panel
    // is shown at the moment.
    std::vector<Credits*> all = menu->gameObject()->getComponentsInChildren<Credits>(true);
    ASSERT_EQ(all.size(), 1u);
    Credits& c = *all[0];
    // Indexing creates a zero entry when nothing has been asked yet, so the count can be read at
    // any time.
    auto counted = [&] { return ach->incrementsAsked[Credits::kAchievement]; };

    c.ResetScroll();
    // A hundred steps of one second without any scrolling by hand, more than the text needs. The
    // steps left over after the end show that the achievement is not counted again on each of
    // them.
    for (int i = 0; i < 100; ++i)
        c.Step(1, 0);
    EXPECT_EQ(c.value, c.endValue);
    EXPECT_FALSE(c.autoScroll);
    EXPECT_EQ(counted(), 1);
    UiRect* content = Ui::find<UiRect>(menu->gameObject(), "creditsContent");
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->anchoredPosition.y, c.endValue);

    // Scrolled to the end by hand: not counted.
    c.ResetScroll();
    // Same end position, but reached by hand: 10 more than the end is asked for and held at
    // endValue, and the count stays at 1.
    c.autoScroll = false;
    c.Step(1, c.endValue + 10);
    EXPECT_EQ(c.value, c.endValue);
    EXPECT_EQ(counted(), 1);
    // Far past the top, so the value must be held at startValue.
    c.Step(1, -1000);
    EXPECT_EQ(c.value, c.startValue);

    // The exit stops both scrolls.
    c.ResetScroll();
    menu->CreditsMenu_ExitButton();
    EXPECT_FALSE(c.autoScroll);
    EXPECT_FALSE(c.manualScroll);
}

TEST_F(OptionsTest, HalloweenScreenNeverRepeatsAndLeavesTheSharedGeneratorAlone) {
    GameObject* g = GameObject::create("Halloween");
    g->addComponent<UiImage>();
    auto* h = g->addComponent<HalloweenScreen>();
    h->sprites = {"a", "b", "c"};
    Random::global().initState(77);
    const Random before = Random::global();
    // No index is -1, so the first draw is free. After that each draw is compared with the one
    // before it.
    int previous = -1;
    // With three pictures drawn freely, a repeat would come about every third time, so 300 draws
    // without one are no accident. The ASSERT stops at the first repeat and names the draw.
    for (int i = 0; i < 300; ++i) {
        h->Next();
        ASSERT_NE(h->current, previous) << "draw " << i;
        previous = h->current;
        EXPECT_EQ(g->getComponent<UiImage>()->spriteName, h->sprites[h->current]);
    }
    // The next number must equal that of the untouched copy, which shows that none of the 300
    // draws used the shared generator.
    Random a = before;
    EXPECT_EQ(Random::global().nextU32(), a.nextU32()) << "the shared generator did not move";
}

TEST_F(OptionsTest, StatisticsTextsShowTheirCountersAndTheCopyButtonCopiesItsText) {
    GameObject* panel = GameObject::create("Stats");
    // The objects' names are the link between a counter and its text, so they have to match what
    // StatsText looks for.
    const char* const names[] = {
        "stats_GamesPlayed",        "stats_TimesJumped",     "stats_TimesDashed",
        "stats_TotalDistance",      "stats_TotalPlayedTime", "stats_CoinsPicked",
        "stats_GemsPicked",         "stats_PowerUpsPicked",  "stats_BuffsPicked",
        "stats_DashKills",          "stats_BounceKills",     "stats_ContactKills",
        "stats_TRexKills",          "stats_SamuraiDogKills", "stats_RocketDogKills",
        "stats_DancingCoffinKills", "stats_HordeDeaths",     "stats_FallDeaths",
        "stats_MinesExploded",      "stats_VideoAdsSeen"};
    for (const char* n : names) {
        GameObject* g = GameObject::create(n);
        g->addComponent<UiText>();
        g->setParent(panel);
    }
    auto* stats = panel->addComponent<StatsText>();
    // Only five counters are set. The rest keep their defaults, and one of them is checked to show
    // "0" and not to stay blank.
    Stats s;
    s.gamesPlayed = 12;
    // Exactly representable as a float, so the text shows "1234.5" without rounding digits.
    s.totalDistance = 1234.5f;
    s.totalPlayTime = 3725;
    s.powerUpPicks = 7;
    s.videoAdsSeen = 3;
    stats->SetTexts(s);
    auto text = [&](const char* n) { return Ui::find<UiText>(panel, n)->text; };
    EXPECT_EQ(text("stats_GamesPlayed"), "12");
    EXPECT_EQ(text("stats_TotalDistance"), "1234.5");
    EXPECT_EQ(text("stats_TotalPlayedTime"), HUD_Manager::ConvertToTime(3725));
    EXPECT_EQ(text("stats_PowerUpsPicked"), "7");
    EXPECT_EQ(text("stats_VideoAdsSeen"), "3");
    EXPECT_EQ(text("stats_FallDeaths"), "0");

    std::vector<std::string> copied;
    // The sink catches what would go to the system clipboard. It refers to a local vector, so it
    // has to be removed before the test returns, as is done at its end.
    Clipboard::setSink([&copied](const std::string& t) { copied.push_back(t); });
    GameObject* button = GameObject::create("copy");
    button->addComponent<UiText>()->text = "TOBRIN_42";
    button->addComponent<TextCopyButton>()->Copy();
    EXPECT_EQ(copied, (std::vector<std::string>{"TOBRIN_42"}));
    Clipboard::setSink({});
}

// Uses the bundles the build packed, as the cutscene comes from there. The store is a local object
// known to the engine and the bundle manager by address, so both have to let go of it before the
// test ends.
TEST_F(OptionsTest, TheIntroReplayPlaysTheCutsceneOverTheMenus) {
    Paths::setStreamingAssets(std::string(TOBRIN_BIN_DIR) + "/StreamingAssets");
    BundleStore store(Paths::bundleFolder());
    engine->addSystem(&store);
    bundles->store = &store;
    PersistentManager* pm =
        GameObject::create("PersistentManager")->addComponent<PersistentManager>();
    Scene* before = engine->scenes().activeScene();
    RoutineHandle replay = hud->startRoutine(hud->Cutscene());
    // The coroutine gets at most 30 frames, and the check after the loop tells a finished replay
    // from one cut off by the limit.
    for (int i = 0; i < 30 && replay.running(); ++i)
        engine->frame();
    EXPECT_FALSE(replay.running());
    GameObject* cutscene = GameObject::find("Canvas - Cutscene");
    ASSERT_NE(cutscene, nullptr);
    EXPECT_NE(cutscene->getComponent<CutsceneManager>(), nullptr);
    EXPECT_FLOAT_EQ(cutscene->transform().localScale().y, 1.1f);
    // The replay must only add an object over the menus. A change of scene would have thrown the
    // menus away.
    EXPECT_EQ(engine->scenes().activeScene(), before);
    // Destroyed objects leave with a frame, so one is run while the store is still attached; only
    // then is the store taken away.
    GameObject::destroy(cutscene);
    GameObject::destroy(pm->gameObject());
    engine->frame();
    bundles->store = nullptr;
    engine->removeSystem(&store);
}

TEST_F(OptionsTest, TheTiltMovesAgainstTheDeviceWithinItsMarginsAndTheScrollBarReturnsToTheTop) {
    // Given a frame before the component exists, so that its start finds this value and takes it
    // as the neutral position.
    keys->setAcceleration({0.5f, -0.2f, 0});
    engine->frame();
    GameObject* g = GameObject::create("Tilt");
    g->transform().setLocalPosition({10, 20, 0});
    g->addComponent<IntroAccelerometer>();
    engine->frame();  // starts: remembers the acceleration
    // The offset is the difference to the remembered acceleration, with its sign turned. For the
    // second row, x is 10 - (1.5 - 0.5) = 9 and y is 20 - (0.3 + 0.2) = 19.5. In the third the
    // differences are 8.5 and 9.2, held to 3 and 1, which gives 7 and 19.
    const struct {
        Vec3 acceleration;
        float x, y;
    } cases[] = {
        {{0.5f, -0.2f, 0}, 10, 20},   // no change
        {{1.5f, 0.3f, 0}, 9, 19.5f},  // moves against the change
        {{9, 9, 0}, 7, 19},           // held within 3 and 1
        {{-9, -9, 0}, 13, 21},
    };
    for (const auto& c : cases) {
        keys->setAcceleration(c.acceleration);
        engine->frame();
        EXPECT_NEAR(g->transform().localPosition().x, c.x, 1e-4);
        EXPECT_NEAR(g->transform().localPosition().y, c.y, 1e-4);
    }

    GameObject* bar = GameObject::create("Bar");
    // Kept inactive while the delay and the starting value are set, so that the component begins
    // its count only afterwards, with both in place.
    bar->setActive(false);
    auto* scrollbar = bar->addComponent<UiScrollbar>();
    bar->addComponent<ScrollBarReset>()->framesDelay = 2;
    scrollbar->setValue(0.25f, false);
    bar->setActive(true);
    engine->frame();
    EXPECT_FLOAT_EQ(scrollbar->value(), 0.25f) << "waits its frames";
    // With the first frame above, this makes four, more than the delay of two, so the bar must
    // have gone to 1, its top.
    engine->run(3);
    EXPECT_FLOAT_EQ(scrollbar->value(), 1.0f);
}

// Stands outside the fixture, so no TearDown puts the launcher back and the test does so itself.
// The launcher only records, and no browser is started.
TEST(Opener, OpensOnlyPlainHttpsAddressesWithAHost) {
    std::vector<std::string> opened;
    Opener::setLauncher([&opened](const std::string& a) {
        opened.push_back(a);
        return true;
    });
    Log::setQuiet(true);
    // The accepted rows show that the scheme may be in capitals and that a port, a query and a
    // fragment are allowed. Each refused row breaks one thing: another scheme, a line break, no
    // host, a space, a user name, a port that is not a number, or nothing at all.
    const struct {
        const char* address;
        bool ok;
    } cases[] = {
        {"https://example.org/", true},
        {"HTTPS://example.org:8443/page?x=1#top", true},
        {"http://example.org/", false},
        {"file:///etc/passwd", false},
        {"https://x\n", false},
        {"https://", false},
        {"https:///path", false},
        {"https://exa mple.org/", false},
        {"https://user@example.org/", false},
        {"https://example.org:80x/", false},
        {"javascript:alert(1)", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Opener::openWebAddress(c.address), c.ok) << c.address;
    // The return values alone would not show what was handed on. The list proves that refused
    // addresses never reached the launcher and that accepted ones arrived unchanged, capitals
    // included.
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/",
                                                "HTTPS://example.org:8443/page?x=1#top"}));
    Opener::setLauncher({});
}

TEST_F(OptionsTest, LinksOpenOnlyTheAddressesOfTheSettings) {
    std::vector<std::string> opened;
    Opener::setLauncher([&opened](const std::string& a) {
        opened.push_back(a);
        return true;
    });
    // A reference to the shared static settings, so the changes are seen by the menus. The copy
    // kept beside it restores them at the end.
    FirebaseManager::Settings& s = FirebaseManager::settings();
    const FirebaseManager::Settings kept = s;
    s.websiteUrl = "https://example.org/";
    s.vestMakerUrl = "http://example.com/";  // refused: not https
    HUDButtons* credits = build("Credits Menu");
    HUDButtons* owo = build("OWO Menu");
    credits->OpenLink();
    owo->Owo_Link();
    // Both links were pressed, but only the first address got through.
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/"}));
    s = kept;
}

TEST_F(OptionsTest, TheVestMenuConnectsToTheAddressTypedAndShowsTheResult) {
    HUDButtons* owo = build("OWO Menu");
    ASSERT_NE(owo, nullptr);
    EXPECT_EQ(HUDButtons::owoMenuInstance.get(), owo);
    UiInputField* field = Ui::find<UiInputField>(owo->gameObject(), "owoIpField");
    TranslateText* result = Ui::find<TranslateText>(owo->gameObject(), "owoPanelText");
    GameObject* connecting = Ui::findObject(owo->gameObject(), "owoConnect");
    ASSERT_TRUE(field && result && connecting);
    EXPECT_FALSE(connecting->activeSelf());
    // The connection is made in real time while headless frames take almost none, so each round
    // sleeps 200 microseconds. A thousand rounds give at least 0.2 s before giving up. The last
    // frame lets the menu show the outcome.
    auto settle = [&] {
        for (int i = 0; i < 1000 && OWOTCPClient::instance && OWOTCPClient::instance->connecting();
             ++i) {
            engine->frame();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        engine->frame();
    };

    // Listens on this machine on a port of its own, so the test needs no vest and no outside
    // network.
    LoopbackListener server;
    field->setText("127.0.0.1:" + std::to_string(server.port()), false);
    owo->Owo_Conect();
    ASSERT_NE(OWOTCPClient::instance.get(), nullptr) << "the connect button makes the link";
    // One frame, so that the menu can react to the pending attempt before it is settled below.
    engine->frame();
    EXPECT_TRUE(connecting->activeSelf()) << "shown while the attempt is pending";
    settle();
    EXPECT_FALSE(connecting->activeSelf());
    EXPECT_FALSE(OWOTCPClient::instance->connectError);
    EXPECT_EQ(result->textTag, "owo_connect_error_good");

    // Ports end at 65535, so the address is refused without an attempt. The result is therefore
    // read at once, with no call to settle().
    field->setText("127.0.0.1:99999", false);  // not a port
    owo->Owo_Conect();
    EXPECT_EQ(result->textTag, "owo_connect_error_bad");
}

// The translations of a language file (key -> text), read plainly for the pictures.
std::map<std::string, std::string> languageTable(const std::string& language) {
    // A missing file gives an empty table, and the pictures then keep the texts of the template.
    std::ifstream in(std::string(TOBRIN_SOURCE_DIR) + "/content/Languages/" + language + ".xml");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::map<std::string, std::string> table;
    // Takes the key up to the closing quote and the text up to the next angle bracket. XML escapes
    // are not decoded, and an entry with markup inside its text is passed over.
    const std::regex entry("<string name=\"([^\"]+)\">([^<]*)</string>");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), entry);
         it != std::sregex_iterator(); ++it)
        table[(*it)[1]] = (*it)[2];
    return table;
}

// Pictures of the three menus for a look by eye: set TOBRIN_OPTIONS_SHOTS to a folder and run
// under an X server (xvfb-run).
TEST_F(OptionsTest, PicturesOfTheMenusAtBothAspects) {
    // Read first, so that an ordinary run skips before it opens a window.
    const char* folder = std::getenv("TOBRIN_OPTIONS_SHOTS");
    if (!folder)
        GTEST_SKIP() << "set TOBRIN_OPTIONS_SHOTS to write the pictures";
    for (const char* language : {"English", "Spanish"}) {
        const auto table = languageTable(language);
        // All with a height of 720: 16:9, 4:3 and an upright 3:4. Each width gets a window of its
        // own.
        for (int width : {1280, 960, 540}) {
            auto window = SdlWindow::open("Tobrin options", width, 720);
            if (!window)
                GTEST_SKIP() << "no window";
            engine->addSystem(window.get());
            const std::string suffix = std::string("-") + language + "-" + std::to_string(width);
            for (const char* menu : {"Options Menu", "Credits Menu", "OWO Menu"}) {
                GameObject* g = Templates::instantiate(menuTemplate(menu));
                engine->frame();
                for (TranslateText* t : g->getComponentsInChildren<TranslateText>(true)) {
                    auto it = table.find(t->textTag);
                    // A text without an entry in the table, or a component without a text, is left
                    // as the template has it.
                    if (UiText* text = t->GetText(); text && it != table.end()) {
                        text->text = it->second;
                        t->blocked = true;
                    }
                }
                // Five frames let the layout settle, then the request is made, and the frame after
                // it draws and writes the picture. Asking whether it was written any earlier would
                // be too soon.
                auto shoot = [&](const std::string& name) {
                    engine->run(5);
                    window->requestScreenshot(std::string(folder) + "/" + name + suffix + ".png");
                    engine->frame();
                    EXPECT_TRUE(window->screenshotWritten()) << name;
                };
                // Only a menu with this container gets two pictures, one without the result box
                // and one with it. Hiding it first lets the plain view be taken under the menu's
                // own name.
                if (GameObject* mini = Ui::findObject(g, "owoMiniContainer")) {
                    mini->setActive(false);
                    shoot(menu);
                    mini->setActive(true);
                    shoot(std::string(menu) + " - result");
                } else {
                    shoot(menu);
                }
                // Destroyed and given a frame to go, so that the next menu is not drawn on top of
                // this one.
                GameObject::destroy(g);
                engine->frame();
            }
            // The window is destroyed at the end of this round, so the engine must drop its raw
            // pointer first.
            engine->removeSystem(window.get());
        }
    }
}

}  // namespace
