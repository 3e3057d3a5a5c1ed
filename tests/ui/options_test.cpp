#include <gtest/gtest.h>

#include <any>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "boot/AssetBundle_Manager.h"
#include "economy/AchievementsManager.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Template.h"
#include "platform/input/Input.h"
#include "platform/input/InputScript.h"
#include "platform/io/Paths.h"
#include "platform/system/Opener.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiToggle.h"
#include "player/PlayerController.h"
#include "services/DataManager.h"
#include "services/FirebaseManager.h"
#include "tests/support/TestFolder.h"
#include "ui/Credits.h"
#include "ui/HUDButtons.h"
#include "ui/HUD_Manager.h"
#include "ui/KeyBindingCapture.h"
#include "ui/Registration.h"
#include "ui/SmallWidgets.h"
#include "ui/TranslateText.h"

using namespace tobrin;
using namespace platform;
namespace fs = std::filesystem;

namespace {

nlohmann::json menuTemplate(const std::string& name) {
    std::ifstream in(std::string(TOBRIN_SOURCE_DIR) + "/content/menu/templates/" + name + ".json");
    return nlohmann::json::parse(in);
}

// The options screen built from its template over the device settings of a data folder of
// its own, with scripted keys, on the desktop player.
class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        folder = freshTestFolder("tobrin-options");
        Paths::setDataFolder(folder.string());
        engine = std::make_unique<Engine>();
        engine->scenes().createScene("Test");
        auto source = std::make_unique<InputScript>();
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
    void TearDown() override {
        Opener::setLauncher({});
        DataManager::SetDevice(DataManager::Device::Windows);
        engine.reset();
        input.reset();
        fs::remove_all(folder);
    }
    HUDButtons* build(const char* menu) {
        GameObject* g = Templates::instantiate(menuTemplate(menu));
        engine->frame();
        return g ? g->getComponent<HUDButtons>() : nullptr;
    }
    HUDButtons* options() {
        if (!options_)
            options_ = build("Options Menu");
        return options_;
    }
    // What the settings file holds now.
    LocalData saved() {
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
    HUDButtons* options_ = nullptr;
};

TEST_F(OptionsTest, EachToggleStoresAndSavesItsSetting) {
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
        for (bool state : {!(data->localData.*c.field), data->localData.*c.field}) {
            ASSERT_TRUE(menu->handleMessage(c.message, std::any(state))) << c.message;
            EXPECT_EQ(data->localData.*c.field, state) << c.message;
            EXPECT_EQ(saved().*c.field, state) << c.message << " saves";
        }
    }
}

TEST_F(OptionsTest, ChoosingTheQualityInUseDoesNothing) {
    HUDButtons* menu = options();
    GameObject* blocker = Ui::findObject(menu->gameObject(), "qualityChangeBlocker");
    ASSERT_NE(blocker, nullptr);
    data->localData.qualitySettings = 1;
    data->Local_Save();
    data->localData.musicOn = false;  // not saved: a save would write it
    menu->OptionsMenu_QualitySetButton(1);
    EXPECT_FALSE(blocker->activeSelf());
    EXPECT_TRUE(saved().musicOn) << "nothing was saved";

    menu->OptionsMenu_QualitySetButton(2);
    EXPECT_TRUE(blocker->activeSelf()) << "a new level covers the screen while it applies";
    EXPECT_EQ(saved().qualitySettings, 2);
    for (int i = 0; i < 200 && blocker->activeSelf(); ++i)
        engine->frame();
    EXPECT_FALSE(blocker->activeSelf()) << "uncovered once the level is applied";
    GameObject* q = Ui::findObject(menu->gameObject(), "qualityButtons");
    ASSERT_NE(q, nullptr);
    ASSERT_EQ(q->childCount(), 3u);
    EXPECT_TRUE(Ui::findObject(q->child(2), "Image")->activeSelf());
    EXPECT_FALSE(Ui::findObject(q->child(1), "Image")->activeSelf());
}

TEST_F(OptionsTest, QualityButtonsAboveTheDeviceGradeAreDisabled) {
    DataManager::SetDevice(DataManager::Device::Android);
    bundles->memoryOverrideMegabytes = 1500;  // an Android phone of quality class 1
    ASSERT_EQ(bundles->GetDeviceQuality(), 1);
    HUDButtons* menu = options();
    GameObject* q = Ui::findObject(menu->gameObject(), "qualityButtons");
    ASSERT_NE(q, nullptr);
    for (size_t i = 0; i < q->childCount(); ++i) {
        UiButton* b = Ui::find<UiButton>(q->child(i), "Button");
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->interactable, i <= 1) << "quality " << i;
    }
}

TEST_F(OptionsTest, SwapInputWrapsAfterBigButtonsAndShowsTheKey) {
    data->localData.controlsType = 0;
    HUDButtons* menu = options();
    TranslateText* t = Ui::find<TranslateText>(menu->gameObject(), "inputText");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->textTag, "options_SmallButtons");
    hud->SwapInput();
    EXPECT_EQ(data->localData.controlsType, 1);
    EXPECT_EQ(t->textTag, "options_BigButtons");
    hud->SwapInput();
    EXPECT_EQ(data->localData.controlsType, 0) << "1 wraps to 0";
    EXPECT_EQ(t->textTag, "options_SmallButtons");
    EXPECT_EQ(saved().controlsType, 0);
}

TEST_F(OptionsTest, AKeyBindingSurvivesASaveAndALoad) {
    HUDButtons* menu = options();
    KeyBindingCapture* capture = Ui::find<KeyBindingCapture>(menu->gameObject(), "keyBindings");
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(PlayerController::JumpKey(), Key::N) << "the desktop's own key without a binding";

    menu->OptionsMenu_JumpKeyButton();
    engine->frame();
    keys->tap(Key::Return);  // the menus' key: not a binding
    engine->frame();
    EXPECT_EQ(capture->Waiting(), KeyBindingCapture::Action::Jump);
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
    ach->achievementsList = {{Credits::kAchievement}};
    HUDButtons* menu = build("Credits Menu");
    ASSERT_NE(menu, nullptr);
    std::vector<Credits*> all = menu->gameObject()->getComponentsInChildren<Credits>(true);
    ASSERT_EQ(all.size(), 1u);
    Credits& c = *all[0];
    auto counted = [&] { return ach->incrementsAsked[Credits::kAchievement]; };

    c.ResetScroll();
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
    c.autoScroll = false;
    c.Step(1, c.endValue + 10);
    EXPECT_EQ(c.value, c.endValue);
    EXPECT_EQ(counted(), 1);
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
    int previous = -1;
    for (int i = 0; i < 300; ++i) {
        h->Next();
        ASSERT_NE(h->current, previous) << "draw " << i;
        previous = h->current;
        EXPECT_EQ(g->getComponent<UiImage>()->spriteName, h->sprites[h->current]);
    }
    Random a = before;
    EXPECT_EQ(Random::global().nextU32(), a.nextU32()) << "the shared generator did not move";
}

TEST(Opener, OpensOnlyPlainHttpsAddressesWithAHost) {
    std::vector<std::string> opened;
    Opener::setLauncher([&opened](const std::string& a) {
        opened.push_back(a);
        return true;
    });
    Log::setQuiet(true);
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
    FirebaseManager::Settings& s = FirebaseManager::settings();
    const FirebaseManager::Settings kept = s;
    s.websiteUrl = "https://example.org/";
    s.vestMakerUrl = "http://example.com/";  // refused: not https
    HUDButtons* credits = build("Credits Menu");
    HUDButtons* owo = build("OWO Menu");
    credits->OpenLink();
    owo->Owo_Link();
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/"}));
    s = kept;
}

}  // namespace
