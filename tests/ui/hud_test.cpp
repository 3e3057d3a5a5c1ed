/*
 * Holds the run's screens to their behaviour in three ways. HudScreensTest builds the four menus
 * from the bundle without a game and calls the HUD's setters; HudRunTest plays the real scene and
 * works the buttons with scripted touches; the HudPictures tests write images for a person to look
 * at. Menus are created first, opened by SetState and read back through Element. Time moves only
 * when a test runs frames, so the number of frames between a change and its check is part of what
 * is tested.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "../core/RunFixture.h"
#include "boot/AssetBundle_Manager.h"
#include "platform/core/GameObject.h"
#include "platform/io/Bundle.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSlider.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/UiText.h"
#include "platform/window/SdlWindow.h"
#include "player/InputFrame_Manager.h"
#include "services/DataManager.h"
#include "tests/support/PictureRun.h"
#include "ui/HUDButtons.h"
#include "ui/HUD_Manager.h"
#include "ui/HudBurst.h"
#include "ui/HudPressButton.h"

using namespace tobrin;
using namespace platform;

namespace {

// These names are the keys for CreateMenu, Menu, SetState and Element alike, so a change here has
// to match the bundle and the tests that spell them out.
const char* const kMenus[] = {"Game HUD", "Pause Menu", "Revive Menu", "Game Over Menu"};

// The run's screens from the packed "game" bundle, on a 1280 x 720 screen, without the run.
class HudScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        // Set before the BundleStore is made, which takes its folder from Paths.
        Paths::setStreamingAssets(std::string(TOBRIN_BIN_DIR) + "/StreamingAssets");
        engine = std::make_unique<Engine>();
        engine->scenes().createScene("Test");
        Ui::registerTypes();
        bundles = std::make_unique<BundleStore>(Paths::bundleFolder());
        engine->addSystem(bundles.get());
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with hud
        // still null; TearDown runs all the same.
        ASSERT_NE(bundles->openNow("game"), nullptr);
        // The manager is given the store before the first CreateMenu, which asks for its menus out
        // of the "game" bundle.
        GameObject* g = GameObject::create("Bundles");
        g->addComponent<AssetBundle_Manager>()->store = bundles.get();
        hud = GameObject::create("HUD & Menu Manager")->addComponent<HUD_Manager>();
        for (const char* m : kMenus)
            hud->CreateMenu(m, "game");
        engine->frame();
    }
    void TearDown() override {
        // The engine was lent the store as a raw pointer, so it has to go first. Left to the
        // destructors the order would be the reverse, because bundles is declared after engine.
        engine.reset();
        bundles.reset();
    }
    // An element that is missing counts as not shown, so only an expected true also proves that
    // the name exists.
    bool shown(const char* menu, const char* element) const {
        GameObject* g = hud->Element(menu, element);
        return g && g->activeInHierarchy();
    }
    std::string text(const char* menu, const char* element) const {
        GameObject* g = hud->Element(menu, element);
        UiText* t = g ? g->getComponent<UiText>() : nullptr;
        return t ? t->text : "<none>";
    }

    Display display{1280, 720};
    std::unique_ptr<Engine> engine;
    std::unique_ptr<BundleStore> bundles;
    HUD_Manager* hud = nullptr;
};

// Opening takes effect at once in both IsOpen and the object's activity. Closing changes IsOpen at
// once, but the object stays active for a while, so its activity is checked only after more
// frames.
TEST_F(HudScreensTest, EveryRunMenuIsBuiltClosedAndOpensByItsState) {
    for (const char* m : kMenus) {
        ASSERT_NE(hud->Menu(m), nullptr) << m;
        EXPECT_FALSE(hud->IsOpen(m)) << m;
        hud->SetState(m, true);
        EXPECT_TRUE(hud->IsOpen(m)) << m;
        EXPECT_TRUE(hud->Menu(m)->activeInHierarchy()) << m;
        hud->SetState(m, false);
        EXPECT_FALSE(hud->IsOpen(m)) << m;
    }
    // At sixty frames a second, 20 frames are a third of a second, just past the quarter that
    // hiding takes.
    engine->run(20);  // a closed menu hides a quarter second later
    for (const char* m : kMenus)
        EXPECT_FALSE(hud->Menu(m)->activeInHierarchy()) << m;
    // Building the menu also sets this static handle; it has to lead to the same object that the
    // manager holds, or the two would act on different menus.
    EXPECT_EQ(HUDButtons::gameOverMenuInstance->gameObject(), hud->Menu("Game Over Menu"));
    hud->DestroyMenu("Pause Menu");
    EXPECT_EQ(hud->Menu("Pause Menu"), nullptr);
    hud->DestroyMenu("Pause Menu");  // nothing left to destroy
}

// Goes through the four pairs of type and side and asks each time that one container shows and the
// other three do not. The two outer button containers follow the type alone.
TEST_F(HudScreensTest, ControlsLayoutFollowsTypeAndRunnerSide) {
    struct Case {
        int type, side;
        const char* shownContainer;
    };
    const char* const containers[] = {"smallDashRightContainer", "smallDashLeftContainer",
                                      "bigDashRightContainer", "bigDashLeftContainer"};
    // For ShowControls side 1 is the right container and side 0 the left. The stored side in
    // DataManager counts the other way, as the test of the stored layout at the end shows.
    const Case cases[] = {{0, 1, "smallDashRightContainer"},
                          {0, 0, "smallDashLeftContainer"},
                          {1, 1, "bigDashRightContainer"},
                          {1, 0, "bigDashLeftContainer"}};
    // shown() reads activity through the parents, so under a closed menu no container would count
    // as shown.
    hud->SetState("Game HUD", true);
    for (const Case& c : cases) {
        hud->ShowControls(c.type, c.side);
        EXPECT_EQ(shown("Game HUD", "smallButtonsContainer"), c.type == 0);
        EXPECT_EQ(shown("Game HUD", "bigButtonsContainer"), c.type == 1);
        for (const char* name : containers)
            EXPECT_EQ(shown("Game HUD", name), std::string(name) == c.shownContainer)
                << "type " << c.type << " side " << c.side << ": " << name;
    }
    // Values outside the two layouts change nothing.
    hud->ShowControls(7, 0);
    EXPECT_TRUE(shown("Game HUD", "bigDashLeftContainer"));
    // Type 0 is valid, so the small layout comes back; side 5 is not, so the left side chosen last
    // stays.
    hud->ShowControls(0, 5);
    EXPECT_TRUE(shown("Game HUD", "smallDashLeftContainer"));
}

TEST_F(HudScreensTest, HoldLooksOnTheShownJumpButtonAndHitFlashesTheDashButtons) {
    hud->SetState("Game HUD", true);
    // Makes the big right layout the live one, so the looks below are sought on that layout's
    // buttons.
    hud->ShowControls(1, 1);
    EXPECT_FALSE(hud->JumpHold());
    hud->SetJumpHold(true);
    EXPECT_TRUE(hud->JumpHold());
    EXPECT_TRUE(
        hud->Element("Game HUD", "bigDashRightJumpButton")->findChild("Hold")->activeInHierarchy());
    hud->SetJumpHold(false);
    EXPECT_FALSE(hud->JumpHold());

    // Looked up once and kept, so the same object is checked during the flash and after it.
    GameObject* hit = hud->Element("Game HUD", "bigDashRightDashButton")->findChild("Hit");
    hud->DashHit();
    engine->frame();
    EXPECT_TRUE(hit->activeInHierarchy());
    engine->run(30);  // half a second: the flash is over
    EXPECT_FALSE(hit->activeInHierarchy());
}

// Shows a plain result and then a record on the same open menu, so the second call also has to
// take back the panel of the first.
TEST_F(HudScreensTest, GameOverShowsFourDigitTotalsTheSeedLineAndThePanel) {
    hud->SetState("Game Over Menu", true);
    struct Case {
        int gems, coins, distance, seed;
        bool record;
        const char *g, *c, *d, *line;
    };
    // Totals are padded to at least four digits and longer ones stay whole: 45 gives "0045", 12345
    // stays "12345". The seed is written without padding and keeps its sign.
    const Case cases[] = {{3, 45, 678, 7, false, "0003", "0045", "0678", "seed: 7"},
                          {0, 12345, 2000, -42, true, "0000", "12345", "2000", "seed: -42"}};
    for (const Case& c : cases) {
        hud->ShowGameOver(c.gems, c.coins, c.distance, c.seed, c.record);
        engine->frame();
        EXPECT_EQ(text("Game Over Menu", "gameOverGemsText"), c.g);
        EXPECT_EQ(text("Game Over Menu", "gameOverCoinsText"), c.c);
        EXPECT_EQ(text("Game Over Menu", "gameOverDistanceText"), c.d);
        EXPECT_EQ(text("Game Over Menu", "seedText"), c.line);
        EXPECT_EQ(shown("Game Over Menu", "recordPanel"), c.record);
        EXPECT_EQ(shown("Game Over Menu", "normalPanel"), !c.record);
    }
    // The record panel's effects play when it shows.
    auto* burst = hud->Element("Game Over Menu", "recordParticlesLeft")->getComponent<HudBurst>();
    // One play exactly: the first case has no record, so the effect may start only with the
    // second, and the frame run since then must not start it again.
    EXPECT_EQ(burst->plays(), 1);
    EXPECT_TRUE(burst->playing());
}

// The video offer, the dev button and the countdown are switched separately here. The gems button
// and its price are not set by the test, so they have to come with the menu itself; the price is
// the five gems that the revive takes in the run test below.
TEST_F(HudScreensTest, ReviveMenuShowsItsOffersAndTheCountdown) {
    hud->SetState("Revive Menu", true);
    hud->ShowReviveVideoOffer(false);
    hud->ShowReviveDevButton(true);
    hud->ShowReviveCountdown(true);
    hud->SetReviveCountdown(0.4f);
    engine->frame();
    EXPECT_FALSE(shown("Revive Menu", "reviveVideoButton"));
    EXPECT_TRUE(shown("Revive Menu", "freeReviveButton"));
    EXPECT_TRUE(shown("Revive Menu", "gemsButton"));
    EXPECT_EQ(text("Revive Menu", "reviveGemsPriceText"), "5");
    auto* slider = hud->Element("Revive Menu", "reviveCountdown")->getComponent<UiSlider>();
    // The slider holds the fraction exactly as it was passed, with no scaling in between.
    EXPECT_FLOAT_EQ(slider->value(), 0.4f);
    hud->ShowReviveCountdown(false);
    engine->frame();
    EXPECT_FALSE(shown("Revive Menu", "reviveCountdown"));
}

// A closed menu is not written; what changed while it was closed shows as soon as it opens.
TEST_F(HudScreensTest, ValuesChangedWhileAMenuIsClosedShowWhenItOpens) {
    struct Case {
        const char* menu;
        const char* element;
        // Runs while the menu is closed. It captures the fixture, which outlives the table of
        // cases.
        std::function<void()> change;
        const char* shows;
    };
    // The padding differs by screen: coins on the running HUD have three digits, so 56 gives
    // "056", while the game-over distance has four, so 987 gives "0987".
    const Case cases[] = {
        {"Game HUD", "distanceText", [this] { hud->ShowDistance(1234); }, "1234"},
        {"Game HUD", "coinText", [this] { hud->ShowCoins(56); }, "056"},
        {"Game Over Menu", "gameOverDistanceText",
         [this] { hud->ShowGameOverTotals(1, 2, 987, 3); }, "0987"},
        {"Game Over Menu", "seedText", [this] { hud->SetSeedLine(77); }, "seed: 77"},
    };
    // The menu is first opened for a frame so that it has been drawn once with its old value; the
    // change and a further frame then pass while it is closed.
    for (const Case& c : cases) {
        hud->SetState(c.menu, true);
        engine->frame();
        hud->SetState(c.menu, false);
        c.change();
        engine->frame();
        hud->SetState(c.menu, true);
        // Read with no frame after SetState, so opening itself has to bring the text up to date.
        EXPECT_EQ(text(c.menu, c.element), c.shows) << c.menu << " " << c.element;
        hud->SetState(c.menu, false);
    }
}

// The real game scene with the interface system and touches from a script.
class HudRunTest : public RunTest {
protected:
    // The base set-up has to come first, since the engine must exist before the interface system
    // can be added to it.
    void SetUp() override {
        RunTest::SetUp();
        engine->addSystem(&ui);
    }
    void TearDown() override {
        // ui belongs to the fixture and the engine only borrows its address, so it is taken out
        // before the base tears the run down.
        engine->removeSystem(&ui);
        RunTest::TearDown();
    }
    HUD_Manager* hud() const { return HUD_Manager::instance.get(); }
    // The centre of an element on the 1280 x 720 screen (pixels, y up).
    Vec2 centre(const char* menu, const char* element) const {
        // The element must exist and carry a UiRect. The rect starts at its corner, so a button at
        // x 1000 with a width of 200 has its centre at 1100.
        GameObject* g = hud()->Element(menu, element);
        const Rect r = g->getComponent<UiRect>()->rect();
        return {r.x + r.w / 2, r.y + r.h / 2};
    }
    // Press and release each get a frame of their own, or the finger could be up again before the
    // interface saw it down. Two frames have therefore passed when this returns.
    void tap(Vec2 p) {
        keys->touchDown(0, p);
        engine->frame();
        keys->touchUp(0);
        engine->frame();
    }
    // The run under way, the runner at speed.
    bool startRun() {
        // A negative result counts as a run that did not begin.
        if (runUntilInGame() < 0)
            return false;
        engine->run(10);
        return PlayerController::instance->velocityH > 0;
    }
    // Waits out the dash and its cooldown.
    void rest() { engine->run(75); }

    UiSystem ui;
};

// Two counters tell the story: timesDashed says whether the game took the press, and pressCount
// says which button caught it.
TEST_F(HudRunTest, TheShownDashButtonDashesAndTheHiddenLayoutTakesNoPress) {
    ASSERT_TRUE(startRun());
    PlayerController* runner = PlayerController::instance.get();
    struct Case {
        PlayerController::ControlsType type;
        PlayerController::ControlsSide side;
        const char* dash;
        const char* hiddenDash;
    };
    using T = PlayerController::ControlsType;
    using S = PlayerController::ControlsSide;
    // jumpRight puts the dash on the left, so the second case expects the left dash button.
    const Case cases[] = {
        {T::SmallButtons, S::dashRight, "smallDashRightDashButton", "smallDashLeftDashButton"},
        {T::SmallButtons, S::jumpRight, "smallDashLeftDashButton", "smallDashRightDashButton"},
        {T::BigButtons, S::dashRight, "bigDashRightDashButton", "bigDashLeftDashButton"},
    };
    for (const Case& c : cases) {
        runner->controlsType = c.type;
        runner->controlsSide = c.side;
        // The two fields alone do not move the screen; this call carries them to the HUD.
        runner->UpdateControlsHUD();
        engine->frame();
        auto* shownDash = hud()->Element("Game HUD", c.dash)->getComponent<HudPressButton>();
        auto* hiddenDash = hud()->Element("Game HUD", c.hiddenDash)->getComponent<HudPressButton>();
        const int dashes = gm()->stats.timesDashed;
        // Counts are taken afresh for each case, because they carry over: the button hidden in the
        // second case is the one pressed in the first, so its count is already above zero.
        const int hiddenPresses = hiddenDash->pressCount();
        // The hidden button's place is covered by the shown layout's other button, or nothing.
        EXPECT_NE(Canvas::hitTest(engine->scenes(), centre("Game HUD", c.hiddenDash)).control,
                  hiddenDash)
            << c.dash;
        tap(centre("Game HUD", c.dash));
        EXPECT_EQ(gm()->stats.timesDashed, dashes + 1) << c.dash;
        EXPECT_EQ(hiddenDash->pressCount(), hiddenPresses) << c.dash;
        EXPECT_GT(shownDash->pressCount(), 0);
        // Without this wait the next case's press could fall within the cooldown and not count as
        // a dash.
        rest();
    }
}

TEST_F(HudRunTest, TheJumpButtonHoldsTheJumpWhileItIsDown) {
    ASSERT_TRUE(startRun());
    PlayerController* runner = PlayerController::instance.get();
    runner->controlsType = PlayerController::ControlsType::SmallButtons;
    runner->controlsSide = PlayerController::ControlsSide::dashRight;
    runner->UpdateControlsHUD();
    engine->frame();
    const int jumps = gm()->stats.timesJumped;
    // Not tap(), which would lift the finger after a single frame; the button has to stay down
    // here.
    keys->touchDown(0, centre("Game HUD", "smallDashRightJumpButton"));
    engine->frame();
    EXPECT_EQ(gm()->stats.timesJumped, jumps + 1);
    EXPECT_TRUE(hud()->JumpHold());
    engine->run(40);  // held well past the jump delay
    keys->touchUp(0);
    // Two frames give the release time to reach the runner before pendingJump is read.
    engine->frame();
    engine->frame();
    EXPECT_FALSE(runner->pendingJump);
}

TEST_F(HudRunTest, NothingReachesTheRunnerWhileARecordingReplays) {
    ASSERT_TRUE(startRun());
    InputFrame_Manager* recorder = InputFrame_Manager::instance.get();
    ASSERT_NE(recorder, nullptr);
    // A recording whose only entry lies far ahead keeps the replay going.
    recorder->inputFrameContainer.inputs = {InputFrame{1000, false, true}};
    recorder->PlayRecording();
    // Brings the screen in line with the runner's fields. The button names below take the side
    // from the same field, but they assume the small layout.
    PlayerController::instance->UpdateControlsHUD();
    engine->frame();
    const char* dash =
        PlayerController::instance->controlsSide == PlayerController::ControlsSide::dashRight
            ? "smallDashRightDashButton"
            : "smallDashLeftDashButton";
    const char* jump =
        PlayerController::instance->controlsSide == PlayerController::ControlsSide::dashRight
            ? "smallDashRightJumpButton"
            : "smallDashLeftJumpButton";
    const int dashes = gm()->stats.timesDashed, jumps = gm()->stats.timesJumped;
    tap(centre("Game HUD", dash));
    tap(centre("Game HUD", jump));
    // Asserted before the counts: had the replay ended, unchanged numbers would prove nothing
    // about it.
    ASSERT_EQ(recorder->inputFrameState, InputFrame_Manager::InputFrameState::Playing);
    EXPECT_EQ(gm()->stats.timesDashed, dashes);
    EXPECT_EQ(gm()->stats.timesJumped, jumps);
}

// Coming back from a pause takes two presses: resumeButton clears pauseState and brings up the
// play button, and the time scale is expected to be 1 only after that one is pressed.
TEST_F(HudRunTest, PauseThenPlayFromTheScreens) {
    ASSERT_TRUE(startRun());
    engine->frame();
    tap(centre("Game HUD", "pauseButton"));
    EXPECT_TRUE(gm()->pauseState);
    EXPECT_EQ(Time::timeScale(), 0);
    EXPECT_TRUE(hud()->Menu("Pause Menu")->activeInHierarchy());
    // The time scale is 0 at this point, so this tap also shows that the buttons work while game
    // time stands still.
    tap(centre("Pause Menu", "resumeButton"));
    EXPECT_FALSE(gm()->pauseState);
    EXPECT_TRUE(hud()->Element("Game HUD", "playButtonContainer")->activeInHierarchy());
    tap(centre("Game HUD", "playButton"));
    EXPECT_EQ(Time::timeScale(), 1);
    engine->frame();
    EXPECT_FALSE(hud()->Element("Game HUD", "playButtonContainer")->activeInHierarchy());
    // The main-menu button takes presses: it returns to the menus.
    EXPECT_TRUE(
        hud()->Element("Pause Menu", "mainMenuButton")->getComponent<UiButton>()->interactable);
}

// Tests both sides of the price: 5 gems leave 0 and set saveGame, while 4 stay 4 and leave it
// unset. The handler is called directly, so no touch or shown button is needed.
TEST_F(HudRunTest, GemsReviveCostsFiveGemsAndAsksForASave) {
    ASSERT_TRUE(startRun());
    DataManager* data = DataManager::instance.get();
    ASSERT_NE(data, nullptr);
    struct Case {
        int gems;
        DataManager::Device device;
        int gemsAfter;
        bool saved, shopOpen;
    };
    // Too few gems open the simple shop on a phone, and nothing on Windows.
    const Case cases[] = {{5, DataManager::Device::Windows, 0, true, false},
                          {4, DataManager::Device::Android, 4, false, true},
                          {4, DataManager::Device::Windows, 4, false, false}};
    // The device is static and would carry over into later tests, so it is put back at the end.
    // The loop uses EXPECT, which goes on after a failure, so that last line is still reached.
    const DataManager::Device before = DataManager::GetDevice();
    for (const Case& c : cases) {
        DataManager::SetDevice(c.device);
        data->firebaseGameData.totalGems = c.gems;
        // Both results are cleared for each case; otherwise the save of the first or the shop
        // opened by the second would show up in the next.
        data->saveGame = false;
        hud()->SetState("Simple Shop Menu", false);
        HUDButtons::reviveMenuInstance->ReviveMenu_GemsRevive();
        EXPECT_EQ(data->firebaseGameData.totalGems, c.gemsAfter) << c.gems;
        EXPECT_EQ(data->saveGame, c.saved) << c.gems;
        EXPECT_EQ(hud()->IsOpen("Simple Shop Menu"), c.shopOpen) << c.gems;
    }
    DataManager::SetDevice(before);
}

// Pictures of the screens for a look by eye: set TOBRIN_HUD_SHOTS to a folder and run under
// an X server (xvfb-run).
TEST(HudPictures, WritesTheRunScreensAtBothAspects) {
    const char* folder = std::getenv("TOBRIN_HUD_SHOTS");
    if (!folder)
        GTEST_SKIP() << "set TOBRIN_HUD_SHOTS to write the pictures";
    // With a height of 720 these are 16:9 and 4:3, hence the "-4x3" in the second set of file
    // names.
    for (int width : {1280, 960}) {
        // Declared before the engine and the store, so it is destroyed after both at the end of
        // each pass.
        auto window = SdlWindow::open("Tobrin HUD", width, 720);
        if (!window)
            GTEST_SKIP() << "no window";
        Log::setQuiet(true);
        Paths::setStreamingAssets(std::string(TOBRIN_BIN_DIR) + "/StreamingAssets");
        Engine engine;
        engine.scenes().createScene("Pictures");
        Ui::registerTypes();
        BundleStore bundles(Paths::bundleFolder());
        engine.addSystem(&bundles);
        engine.addSystem(window.get());
        ASSERT_NE(bundles.openNow("game"), nullptr);
        GameObject::create("Bundles")->addComponent<AssetBundle_Manager>()->store = &bundles;
        HUD_Manager* hud = GameObject::create("HUD & Menu Manager")->addComponent<HUD_Manager>();
        for (const char* m : kMenus)
            hud->CreateMenu(m, "game");
        // Set while the HUD is still closed; the values appear when it opens.
        hud->ShowDistance(412);
        hud->ShowCoins(37);
        hud->ShowGems(2);
        hud->EnablePauseButton(true);
        const std::string suffix = width == 1280 ? "" : "-4x3";
        // Twenty frames let the screen settle. The request only asks for a picture and the next
        // frame writes it, so the result is read after that frame.
        auto shoot = [&](const std::string& name) {
            engine.run(20);
            window->requestScreenshot(std::string(folder) + "/" + name + suffix + ".png");
            engine.frame();
            EXPECT_TRUE(window->screenshotWritten()) << name;
        };
        hud->SetState("Game HUD", true);
        hud->SetZoneBanner("zone_park");
        hud->SetSign(true);
        hud->ShowControls(0, 0);
        shoot("hud-small");
        hud->SetSign(false);
        hud->ShowControls(1, 1);
        hud->SetJumpHold(true);
        shoot("hud-big");
        hud->SetJumpHold(false);
        hud->ShowControls(0, 0);
        // The HUD stays open behind the revive and pause menus and is closed just before the
        // game-over menu.
        hud->SetState("Revive Menu", true);
        hud->ShowReviveVideoOffer(true);
        hud->ShowReviveDevButton(true);
        hud->ShowReviveCountdown(true);
        hud->SetReviveCountdown(0.6f);
        shoot("revive");
        hud->SetState("Revive Menu", false);
        hud->SetState("Pause Menu", true);
        shoot("pause");
        hud->SetState("Pause Menu", false);
        hud->SetState("Game HUD", false);
        hud->SetState("Game Over Menu", true);
        hud->ShowGameOver(2, 37, 412, 1234567, false);
        shoot("game-over");
        hud->ShowGameOver(2, 37, 1412, 1234567, true);
        // Together with the twenty frames in shoot, the record effects are half a second old when
        // the picture is asked for.
        engine.run(10);
        shoot("game-over-record");
        // The engine holds both by address, and bundles, declared after the engine, would be
        // destroyed before it, so they are taken out while all three are alive.
        engine.removeSystem(window.get());
        engine.removeSystem(&bundles);
    }
}

// The same over a real run: the HUD while running, the revive menu after a death, the
// game-over menu at the end of the run.
TEST(HudPictures, WritesTheRunScreensOverARun) {
    const char* folder = std::getenv("TOBRIN_HUD_SHOTS");
    if (!folder)
        GTEST_SKIP() << "set TOBRIN_HUD_SHOTS to write the pictures";
    for (int width : {1280, 960}) {
        auto game = PictureRun::open("Tobrin HUD", width, 720);
        if (!game)
            GTEST_SKIP() << "no window";
        Engine* engine = game->engine.get();
        const std::string suffix = width == 1280 ? "" : "-4x3";
        auto shoot = [&](const std::string& name) {
            EXPECT_TRUE(game->shoot(std::string(folder) + "/" + name + suffix + ".png")) << name;
        };
        GameManager* gm = game->startRun();
        ASSERT_TRUE(gm);
        // About four seconds of running, so the distance on the HUD is well above zero.
        engine->run(240);
        gm->TakeCoin(12);
        gm->Call_Zone("zone_park");
        engine->run(30);
        shoot("run-hud");
        // The order follows a real ending: the death brings up the revive menu, and EndGame then
        // leads on to the game-over menu. Each gets 40 frames to settle before its picture.
        gm->KillPlayer();
        engine->run(40);
        shoot("run-revive");
        gm->EndGame();
        engine->run(40);
        shoot("run-game-over");
    }
}

}  // namespace

// The stored layout is applied when the run's screens are built; the stored side 0 (a new
// player's) puts the dash on the right, side 1 on the left.
TEST_F(HudRunTest, TheStoredControlLayoutShowsFromTheFirstScreen) {
    ASSERT_TRUE(startRun());
    // A bare temporary, apart from the runner in the scene, shows the default of the field.
    EXPECT_EQ(PlayerController().controlsSide, PlayerController::ControlsSide::dashRight)
        << "a runner without stored settings dashes on the right";
    DataManager* data = DataManager::instance.get();
    ASSERT_NE(data, nullptr);
    struct Case {
        int32_t storedType, storedSide;
        const char* shown;
    };
    const char* const containers[] = {"smallDashRightContainer", "smallDashLeftContainer",
                                      "bigDashRightContainer", "bigDashLeftContainer"};
    const Case cases[] = {{0, 0, "smallDashRightContainer"},
                          {0, 1, "smallDashLeftContainer"},
                          {1, 0, "bigDashRightContainer"},
                          {1, 1, "bigDashLeftContainer"}};
    for (const Case& c : cases) {
        data->localData.controlsType = c.storedType;
        data->localData.controlsSide = c.storedSide;
        // Creating the menu again is what applies the stored values, so its elements are looked up
        // anew in each pass.
        hud()->CreateMenu("Game HUD", "game");
        engine->frame();
        for (const char* name : containers) {
            GameObject* g = hud()->Element("Game HUD", name);
            ASSERT_NE(g, nullptr) << name;
            EXPECT_EQ(g->activeInHierarchy(), std::string(name) == c.shown)
                << "stored type " << c.storedType << " side " << c.storedSide << ": " << name;
        }
        // The dash button shown is on the side its container's name says.
        const bool right = std::string(c.shown).find("Right") != std::string::npos;
        // For stored type 0 and a right container the names become "smallDashRightDashButton" and
        // "smallDashRightJumpButton".
        const std::string prefix = c.storedType == 0 ? "small" : "big";
        const char* dash = right ? "DashRightDashButton" : "DashLeftDashButton";
        const char* jump = right ? "DashRightJumpButton" : "DashLeftJumpButton";
        // Compares places on the screen, not names: the dash must have the larger x in a right
        // container and must not have it in a left one.
        EXPECT_EQ(centre("Game HUD", (prefix + dash).c_str()).x >
                      centre("Game HUD", (prefix + jump).c_str()).x,
                  right);
    }
}
