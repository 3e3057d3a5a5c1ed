// The menu manager's mechanics: the common open and close rule with its delayed hide, the
// panels' looks, the registry, the first build of the menus, and the two phases of the game
// scene (the menus, the run).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/GameBoot.h"
#include "boot/AssetBundle_Manager.h"
#include "core/GameManager.h"
#include "enemies/HordeInfo.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Template.h"
#include "platform/input/Input.h"
#include "platform/input/InputScript.h"
#include "platform/io/Bundle.h"
#include "platform/io/Paths.h"
#include "platform/net/AuthClient.h"
#include "platform/render/Display.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSelectable.h"
#include "services/FirebaseManager.h"
#include "ui/HUDButtons.h"
#include "ui/HUD_Manager.h"
#include "ui/MenuPanel.h"

using namespace tobrin;
using namespace platform;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Menus that must be closed and hidden once the main menus are built; both fixtures walk this
// list. The Unlock Panel is checked by name in its own test lines, and the Daily Reward Menu is
// not in the list.
const char* const kSecondary[] = {"Options Menu",     "Credits Menu",      "Store Menu",
                                  "Leaderboard Menu", "Achievements Menu", "Profile Menu",
                                  "Mini Panel",       "Friends Menu",      "OWO Menu"};
// In the menu phase these must not exist at all, so the phase tests expect a null lookup for each
// and not merely a closed flag.
const char* const kRunMenus[] = {"Game HUD", "Pause Menu", "Revive Menu", "Game Over Menu",
                                 "Simple Shop Menu"};

// Builds one template node. The "children" key is written only when there are children, so a leaf
// carries just its name and components.
json node(const std::string& name, json components, json children = json::array()) {
    json n = {{"name", name}, {"components", std::move(components)}};
    if (!children.empty())
        n["children"] = std::move(children);
    return n;
}
// In nlohmann's brace syntax a list made only of pairs that start with a string becomes an object,
// while {0, y} stays an array. The argument y is the height at which the rect rests, 0 unless a
// caller needs to tell it from a default.
json box(float y = 0) {
    return {{"type", "UiRect"}, {"anchoredPosition", {0, y}}, {"sizeDelta", {400, 300}}};
}
// The message is the button's own name, so one string serves for finding the button and for what
// it sends.
json button(const std::string& name) {
    return node(name, {box(), {{"type", "UiButton"}, {"message", name}}});
}

// The smallest menu of the table: a root with the menu's components, a container, and the
// panel(s) named as the table says.
json menuTemplate(const std::string& menu) {
    // One node for each entry the manager's own table gives for this menu, so the fixture follows
    // the table when a panel is added or renamed there.
    json panels = json::array();
    for (const HUD_Manager::PanelInfo& p : HUD_Manager::PanelsOf(menu)) {
        json kids = json::array();
        // Only the hub needs content: the tests look these buttons and markers up by name through
        // hud->Element. The other menus get empty panels.
        if (menu == "Main Menu - Panel") {
            kids.push_back(
                node("mainMenuButtons", {box()},
                     {button("playButton"), button("storeButton"), button("leaderboardButton"),
                      button("profileButton"), button("friendsButton")}));
            // The markers start inactive, so one found active was switched on by the code under
            // test and not by the template.
            for (const char* marker : {"registeredWarning", "storeWarning", "friendsMenuWarning",
                                       "achievementsWarning", "dailyRewardWarning"}) {
                json m = node(marker, {box()});
                m["active"] = false;
                kids.push_back(m);
            }
        }
        // The rest height of 20 is what the easing test compares against. With 0 it could not tell
        // a return to the authored place from a reset to the origin.
        panels.push_back(node(p.panel, {box(20), {{"type", "CanvasGroup"}}}, kids));
    }
    // The root carries a CanvasGroup of its own beside those of the panels. The fixture's alpha()
    // reads this one, and the container below it is what containerShown() looks for.
    return node(menu,
                {{{"type", "Canvas"}, {"sortingOrder", 20}},
                 {{"type", "UiRect"}, {"stretch", true}},
                 {{"type", "CanvasGroup"}},
                 {{"type", "HUDButtons"}}},
                {node("container", {{{"type", "UiRect"}, {"stretch", true}}}, panels)});
}

// Bundle entries are raw bytes, so the dumped JSON is copied character by character, with no
// terminating zero.
std::vector<uint8_t> bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// Writes the bundles "menu", "scene" and "game" holding the table's menus as small templates.
void writeFixtureBundles(const fs::path& folder, bool withGame = true, bool withScene = true) {
    // Entries are gathered by bundle first because each archive is written in one call. Writing
    // menu by menu would need an archive to be opened again for every further template.
    std::map<std::string, BundleArchive::Entries> bundles;
    const char* const all[] = {
        "Main Menu - Panel", "Main Menu - Fade",  "Options Menu",    "Credits Menu", "Store Menu",
        "Leaderboard Menu",  "Achievements Menu", "Profile Menu",    "Mini Panel",   "Friends Menu",
        "Daily Reward Menu", "OWO Menu",          "Unlock Panel",    "Game HUD",     "Pause Menu",
        "Revive Menu",       "Game Over Menu",    "Simple Shop Menu"};
    for (const char* m : all) {
        // The manager's table decides which bundle a menu lives in, so the fixture cannot put a
        // template where the manager would not look.
        const std::string bundle = HUD_Manager::BundleOf(m);
        // With withGame or withScene false, no entry is gathered for that bundle, and so no file
        // of that name is written to the folder.
        if ((bundle == "game" && !withGame) || (bundle == "scene" && !withScene))
            continue;
        bundles[bundle]["templates/" + std::string(m) + ".json"] = bytes(menuTemplate(m).dump());
    }
    fs::create_directories(folder);
    // An ASSERT in a helper ends only the helper. After a failed write the calling SetUp still
    // goes on, with the failure already recorded.
    for (const auto& [name, entries] : bundles) {
        std::string error;
        ASSERT_TRUE(BundleArchive::write((folder / name).string(), entries, &error)) << error;
    }
}

// The process id keeps test programs running side by side apart. Within one process the same name
// gives the same folder again, so each TearDown has to remove it before the next test fills it.
fs::path tempFolder(const char* what) {
    return fs::temp_directory_path() /
           ("tobrin-" + std::string(what) + "-" + std::to_string(::getpid()));
}

// The menu manager on its own, over the fixture bundles.
class MenuManagerTest : public ::testing::Test {
protected:
    // The order matters: the bundle files are written before the store opens them, the scene
    // exists before the first object is created, and the UI types are registered before any
    // template is instantiated.
    void SetUp() override {
        Log::setQuiet(true);
        folder = tempFolder("menus");
        writeFixtureBundles(folder);
        engine = std::make_unique<Engine>();
        engine->scenes().createScene("Test");
        Ui::registerTypes();
        store = std::make_unique<BundleStore>(folder.string());
        engine->addSystem(store.get());
        // All three bundles are opened up front. If one is missing the ASSERT ends SetUp, and
        // googletest then skips the test body but still runs TearDown.
        for (const char* b : {"menu", "scene", "game"})
            ASSERT_NE(store->openNow(b), nullptr) << b;
        GameObject::create("Bundles")->addComponent<AssetBundle_Manager>()->store = store.get();
        // The object of this component is also the parent of the menus it creates, which is why
        // the copy-counting test walks its children.
        hud = GameObject::create("HUD & Menu Manager")->addComponent<HUD_Manager>();
    }
    // The two instance pointers are cleared first because some tests set them by hand. The engine
    // goes before the store, since it was given only a raw pointer to it, and the folder goes
    // last, once nothing reads from it.
    void TearDown() override {
        GameManager::instance = nullptr;
        FirebaseManager::instance = nullptr;
        engine.reset();
        store.reset();
        fs::remove_all(folder);
    }
    // Runs the build as a coroutine, one step of the engine at a time. The limit of ten frames
    // keeps a build that never finishes from hanging the test; the checks that follow then fail
    // instead.
    void startMenu() {
        RoutineHandle build = hud->startRoutine(hud->StartMenu());
        for (int i = 0; i < 10 && build.running(); ++i)
            engine->frame();
    }
    // Looks at the container of the menu's first panel in the table. A container that does not
    // exist counts as not shown, so a false result alone does not prove that the menu was built.
    bool containerShown(const char* menu) const {
        GameObject* c = hud->Container(menu, HUD_Manager::PanelsOf(menu).front().panel);
        return c && c->activeInHierarchy();
    }
    // The templates above contain no MenuPanel, so the component found here was added by the
    // program while it set the menu up. The caller must expect null if the panel or the component
    // is missing.
    MenuPanel* look(const char* menu) const {
        GameObject* p = hud->Panel(menu, HUD_Manager::PanelsOf(menu).front().panel);
        return p ? p->getComponent<MenuPanel>() : nullptr;
    }
    // Reads the group on the menu's root, not the one on the panel. The menu must exist, as
    // nothing is checked on the way.
    float alpha(const char* menu) const {
        return hud->Menu(menu)->getComponent<CanvasGroup>()->alpha;
    }
    // Frames for `seconds` of real time (headless frames are 1/60 s).
    void runFor(float seconds) {
        // The small tolerance absorbs rounding in the summed frame times. Without it 0.1 s, which
        // is six frames of 1/60 s, could turn into seven. Unscaled time is used so that the loop
        // also ends while the time scale is 0.
        const double end = Time::unscaledTime() + seconds;
        while (Time::unscaledTime() + 1e-6 < end)
            engine->frame();
    }
    // A stand-in run controller, never started: only its flags are read.
    GameManager* inertGameManager() {
        // The object is made inactive before the component is added; the other way round the
        // component would be added to an active object. The instance pointer is then set by hand,
        // and TearDown clears it.
        GameObject* g = GameObject::create("Run");
        g->setActive(false);
        GameManager* gm = g->addComponent<GameManager>();
        GameManager::instance = gm;
        return gm;
    }

    fs::path folder;
    // Built with the fixture, before SetUp runs, so the size is already there when the first menu
    // is laid out.
    Display display{1280, 720};
    // Left to themselves the members would be destroyed in reverse order, the store before the
    // engine. TearDown therefore resets them by hand in the order the engine needs.
    std::unique_ptr<Engine> engine;
    std::unique_ptr<BundleStore> store;
    // Not owned: the component belongs to its object in the engine's scene, and the pointer must
    // not be used once the engine is reset.
    HUD_Manager* hud = nullptr;
};

}  // namespace

// Four frames are about 0.07 s, so a hide that went through the delayed close could not have
// happened yet. The hidden containers thus show that the build hides them directly.
TEST_F(MenuManagerTest, AfterTheFirstBuildHubAndTopBarAreOpenAndEveryOtherScreenIsHiddenAtOnce) {
    startMenu();
    EXPECT_TRUE(hud->IsOpen("Main Menu - Panel"));
    EXPECT_TRUE(hud->IsOpen("Main Menu - Fade"));
    EXPECT_TRUE(containerShown("Main Menu - Panel"));
    EXPECT_TRUE(containerShown("Main Menu - Fade"));
    // The whole build takes four frames, far less than the quarter second a close waits.
    EXPECT_LT(Time::unscaledTime(), HUD_Manager::kDeactivateDelay);
    for (const char* m : kSecondary) {
        EXPECT_FALSE(hud->IsOpen(m)) << m;
        EXPECT_FALSE(containerShown(m)) << m;
    }
    EXPECT_FALSE(hud->IsOpen("Unlock Panel"));
    EXPECT_FALSE(containerShown("Unlock Panel"));
    // The static pointers of HUDButtons and the manager's lookup by name have to lead to the same
    // objects.
    EXPECT_EQ(HUDButtons::mainMenuPanelInstance->gameObject(), hud->Menu("Main Menu - Panel"));
    EXPECT_EQ(HUDButtons::unlockPanelInstance->gameObject(), hud->Menu("Unlock Panel"));
}

// The profile can be reached from two places, and closing it has to bring back the one it was
// opened from. Both ways are walked in one test so that a remembered origin from the first visit
// would show up in the second.
TEST_F(MenuManagerTest, AProfileOpenedFromTheLeaderboardKeepsTheHubClosedAndReturnsThere) {
    startMenu();
    hud->LeaderboardState(true);
    EXPECT_FALSE(hud->IsOpen("Main Menu - Panel"));
    hud->ProfileState(true);
    EXPECT_TRUE(hud->IsOpen("Profile Menu"));
    EXPECT_FALSE(hud->IsOpen("Main Menu - Panel"));
    hud->ProfileState(false);
    // The flags turn at once, but containers hide only after the delay. Half a second is twice
    // that delay, so the container checks below see the final state.
    runFor(0.5f);
    EXPECT_FALSE(hud->IsOpen("Main Menu - Panel")) << "back to the leaderboard, not the hub";
    EXPECT_TRUE(hud->IsOpen("Leaderboard Menu"));
    EXPECT_TRUE(containerShown("Leaderboard Menu"));
    EXPECT_FALSE(containerShown("Profile Menu"));
    hud->LeaderboardState(false);
    EXPECT_TRUE(hud->IsOpen("Main Menu - Panel"));
    // Opened from the hub, the profile takes the hub's place.
    hud->ProfileState(true);
    EXPECT_FALSE(hud->IsOpen("Main Menu - Panel"));
    hud->ProfileState(false);
    EXPECT_TRUE(hud->IsOpen("Main Menu - Panel"));
}

// The same call is made twice with only the flag changed between, so the refusal can come from
// nothing else. The main menus are not built here; CompleteGameState(true) is enough for the Pause
// Menu to be there.
TEST_F(MenuManagerTest, PausingDoesNothingWhileTheHordesCatchPlays) {
    hud->CompleteGameState(true);
    GameManager* gm = inertGameManager();
    gm->hordeZombieJumpAnim = true;
    hud->PauseState(true);
    EXPECT_FALSE(hud->IsOpen("Pause Menu"));
    gm->hordeZombieJumpAnim = false;
    hud->PauseState(true);
    EXPECT_TRUE(hud->IsOpen("Pause Menu"));
    EXPECT_TRUE(containerShown("Pause Menu"));
}

TEST_F(MenuManagerTest, AMenuMadeTwiceIsDestroyedOneCopyPerCall) {
    // Counts the children by name and leaves out those marked as being destroyed. A destroyed
    // object stays in its parent until a later frame, so a plain count would still include it
    // right after DestroyMenu.
    auto copies = [this] {
        int n = 0;
        GameObject* parent = hud->gameObject();
        for (size_t i = 0; i < parent->childCount(); ++i)
            if (parent->child(i)->name() == "Options Menu" && !parent->child(i)->destroying())
                ++n;
        return n;
    };
    hud->CreateMenu("Options Menu", "menu");
    GameObject* first = hud->Menu("Options Menu");
    hud->CreateMenu("Options Menu", "menu");
    EXPECT_EQ(copies(), 2);
    EXPECT_EQ(hud->Menu("Options Menu"), first) << "lookups take the first copy";
    // The first copy is the one that goes, so the lookup now has to find the second, which is
    // checked by comparing with the old pointer. That pointer is only compared, never followed.
    hud->DestroyMenu("Options Menu");
    EXPECT_EQ(copies(), 1);
    ASSERT_NE(hud->Menu("Options Menu"), nullptr);
    EXPECT_NE(hud->Menu("Options Menu"), first);
    hud->DestroyMenu("Options Menu");
    EXPECT_EQ(copies(), 0);
    EXPECT_EQ(hud->Menu("Options Menu"), nullptr);
    hud->DestroyMenu("Options Menu");  // none left: nothing happens
    // This frame lets the marked objects really leave. The count after it has no filter, so it
    // shows that nothing stays behind under the manager.
    engine->frame();
    EXPECT_EQ(hud->gameObject()->childCount(), 0u);
}

TEST_F(MenuManagerTest, AClosedMenuStaysShownForAQuarterSecondOfRealTimeThenHides) {
    startMenu();
    hud->OptionsState(true);
    engine->frame();
    // Taken before the close and with no frame between, so the moment of the close and the start
    // of the measured delay are the same.
    const double closedAt = Time::unscaledTime();
    hud->OptionsState(false);
    EXPECT_FALSE(hud->IsOpen("Options Menu")) << "the flag turns at once";
    EXPECT_FALSE(hud->Menu("Options Menu")->getComponent<CanvasGroup>()->interactable);
    // Real time: a stopped game does not hold the menu.
    Time::setTimeScale(0);
    // The margin of 1/120 s is half a frame and keeps the check off the frame that lands on the
    // deadline. With a delay of 0.25 s, or 15 frames, the last check is made after 14 frames,
    // where 0.233 + 0.008 is still below 0.25; after 15 the loop ends.
    while (Time::unscaledTime() + 1.0 / 120 < closedAt + HUD_Manager::kDeactivateDelay) {
        EXPECT_TRUE(containerShown("Options Menu")) << Time::unscaledTime() - closedAt;
        engine->frame();
    }
    // One frame past the deadline, so the result does not depend on whether the hide falls on the
    // fifteenth frame or the next.
    engine->frame();
    EXPECT_FALSE(containerShown("Options Menu"));
    // The time scale is static and would stay 0 for the tests that run after this one in the same
    // process.
    Time::setTimeScale(1);
}

TEST_F(MenuManagerTest, AMenuOpenedAgainWithinTheDelayStaysShown) {
    startMenu();
    hud->OptionsState(true);
    engine->frame();
    hud->OptionsState(false);
    // Shorter than the delay, so the first close's hide is still pending when the menu opens
    // again. The half second that follows runs well past the moment it was due, at 0.25 s after
    // the close.
    runFor(0.1f);
    hud->OptionsState(true);
    runFor(0.5f);
    EXPECT_TRUE(hud->IsOpen("Options Menu"));
    EXPECT_TRUE(containerShown("Options Menu")) << "the earlier close's hide must not apply";
    // Two panels of one container: closing one leaves the other shown.
    hud->OWOPanelState(true);
    hud->OWOMiniPanelState(true);
    hud->OWOMiniPanelState(false);
    runFor(0.5f);
    // The mini panel's flag is off, yet the container has to stay because the other panel in it is
    // still open.
    EXPECT_TRUE(hud->Container("OWO Menu", "owoPanel")->activeInHierarchy());
    EXPECT_FALSE(hud->PanelOpen("OWO Menu", "owoMiniPanel"));
}

TEST_F(MenuManagerTest, AStateOperationOnAMenuAlreadyInThatStateOnlySetsTheFlag) {
    startMenu();
    // Hidden and closed: closing again shows nothing and starts no hide.
    hud->CreditsState(false);
    EXPECT_FALSE(containerShown("Credits Menu"));
    // A panel component that is not active has no motion under way, so this shows that the
    // needless close did not start a closing animation.
    EXPECT_FALSE(look("Credits Menu")->isActiveAndEnabled());
    // Shown and open: opening again does not play the opening again.
    hud->CreditsState(true);
    runFor(0.5f);
    // No frame runs between this call and the checks. Opening a closed menu sets alpha to 0 at
    // once, so an opening that started over would be seen here immediately.
    hud->CreditsState(true);
    EXPECT_TRUE(containerShown("Credits Menu"));
    EXPECT_FLOAT_EQ(look("Credits Menu")->Shown(), 1.0f);
    EXPECT_FLOAT_EQ(alpha("Credits Menu"), 1.0f);
}

TEST_F(MenuManagerTest, PanelsEaseInAndOutAndTheBarsOnlyFade) {
    startMenu();
    // Lets the motions started by the build come to rest, so that what is measured below belongs
    // to the options menu alone.
    runFor(0.5f);
    MenuPanel* options = look("Options Menu");
    UiRect* rect = options->gameObject()->getComponent<UiRect>();
    hud->OptionsState(true);
    // Checked before any frame has run: the opening starts from invisible, without one frame at
    // full strength.
    EXPECT_FLOAT_EQ(alpha("Options Menu"), 0.0f);
    runFor(0.1f);
    EXPECT_GT(alpha("Options Menu"), 0.0f);
    EXPECT_LT(alpha("Options Menu"), 1.0f);
    EXPECT_LT(rect->anchoredPosition.y, 20.0f) << "it rises from below";
    // The panel's whole duration on top of the 0.1 s already run, so the motion is over whatever
    // easing curve it uses.
    runFor(MenuPanel::kSeconds);
    EXPECT_FLOAT_EQ(alpha("Options Menu"), 1.0f);
    EXPECT_FLOAT_EQ(rect->anchoredPosition.y, 20.0f) << "it rests where it was authored";
    EXPECT_FALSE(options->isActiveAndEnabled()) << "at rest it costs no frame step";
    hud->OptionsState(false);
    runFor(0.05f);
    // Kept to compare with after the reversal. The strict bounds below make sure that the panel
    // really is half way, for otherwise the check of the turn would prove nothing.
    const float leaving = alpha("Options Menu");
    EXPECT_GT(leaving, 0.0f);
    EXPECT_LT(leaving, 1.0f);
    // Turned around half way, it goes on from what shows.
    hud->OptionsState(true);
    EXPECT_NEAR(alpha("Options Menu"), leaving, 1e-4f);
    runFor(0.05f);
    EXPECT_GT(alpha("Options Menu"), leaving);

    // The top bar's flag is "State": it fades where it stands.
    MenuPanel* bar = look("Main Menu - Fade");
    EXPECT_EQ(bar->flag, "State");
    UiRect* barRect = bar->gameObject()->getComponent<UiRect>();
    // The height must stay at 20 while alpha falls. Checking in the middle of the fade matters,
    // because at rest a panel that slides would also be back at 20.
    hud->MainMenuFadeState(false);
    runFor(0.1f);
    EXPECT_LT(alpha("Main Menu - Fade"), 1.0f);
    EXPECT_FLOAT_EQ(barRect->anchoredPosition.y, 20.0f);
}

// The backend sits on an inactive object and has its flag and instance set before the build, so
// the very first state of the hub's buttons already depends on them.
TEST_F(MenuManagerTest, TheHubsButtonsFollowItAndOfflineTheSocialOnesStayOff) {
    GameObject* backendObject = GameObject::create("Backend");
    backendObject->setActive(false);
    FirebaseManager* backend = backendObject->addComponent<FirebaseManager>();
    backend->offlineMode = true;
    FirebaseManager::instance = backend;
    startMenu();
    // Reads the button's own flag, found by name inside the hub, and not whether the hub around it
    // is visible.
    auto interactable = [this](const char* button) {
        return hud->Element("Main Menu - Panel", button)
            ->getComponent<UiSelectable>()
            ->interactable;
    };
    EXPECT_TRUE(interactable("playButton"));
    for (const char* b : {"leaderboardButton", "profileButton", "friendsButton"})
        EXPECT_FALSE(interactable(b)) << b;
    hud->OptionsState(true);
    EXPECT_FALSE(interactable("playButton")) << "the hub is closed under the options";
    hud->OptionsState(false);
    // Opening the hub again turns its buttons back on, but that must not sweep up the social ones,
    // which stay off while offline.
    EXPECT_TRUE(interactable("playButton"));
    EXPECT_FALSE(interactable("friendsButton"));
}

TEST_F(MenuManagerTest, TheHubsMarkersFollowTheAccountWheneverItsStateIsSet) {
    GameObject* backendObject = GameObject::create("Backend");
    backendObject->setActive(false);
    FirebaseManager* backend = backendObject->addComponent<FirebaseManager>();
    FirebaseManager::instance = backend;
    startMenu();
    auto marker = [this](const char* name) {
        return hud->Element("Main Menu - Panel", name)->activeSelf();
    };
    // The first three fields are the account's state going in; the last two are the markers
    // expected from it.
    struct Case {
        bool signedIn, anonymous, forceRename;
        bool registered, store;
    };
    // A guest account asks for registration, a full account that has to change its name gets the
    // store marker, and with nobody signed in neither shows. In the third row the anonymous field
    // has no effect, since no user is made.
    const Case cases[] = {{true, true, false, true, false},
                          {true, false, true, false, true},
                          {false, true, false, false, false}};
    for (const Case& c : cases) {
        // Clears the user of the row before. Without this the signed-out row would still run with
        // the account of the second.
        backend->user.reset();
        if (c.signedIn)
            backend->user = AuthUser{"uid", c.anonymous ? "" : "a@b.c", c.anonymous};
        backend->forceUsernameChange = c.forceRename;
        hud->MainMenuPanelState(false);  // closing refreshes them too
        EXPECT_EQ(marker("registeredWarning"), c.registered) << c.signedIn << c.anonymous;
        EXPECT_EQ(marker("storeWarning"), c.store) << c.forceRename;
        hud->MainMenuPanelState(true);
        EXPECT_EQ(marker("registeredWarning"), c.registered);
    }
}

TEST_F(MenuManagerTest, MenusRegisterByTheirNameWithOrWithoutTheCloneSuffix) {
    EXPECT_EQ(HUDButtons::MenuName("Options Menu(Clone)"), "Options Menu");
    EXPECT_EQ(HUDButtons::MenuName("Options Menu"), "Options Menu");
    EXPECT_EQ(HUDButtons::MenuName("(Clone)"), "");
    // The suffix is put into the template itself and the menu is instantiated without CreateMenu,
    // so the registration must come from the menu's own component and its name.
    json clone = menuTemplate("Game HUD");
    clone["name"] = "Game HUD(Clone)";
    GameObject* made = Templates::instantiate(clone, hud->gameObject());
    ASSERT_NE(HUDButtons::gameHudInstance.get(), nullptr);
    EXPECT_EQ(HUDButtons::gameHudInstance->gameObject(), made);
    hud->CreateMenu("Options Menu", "menu");
    EXPECT_EQ(HUDButtons::optionsMenuInstance->gameObject(), hud->Menu("Options Menu"));
    // Same components under an unknown name. The static pointer has to go on pointing at the first
    // one, which shows that the name decides and not the kind of menu.
    json other = menuTemplate("Game HUD");
    other["name"] = "Something Else";
    Templates::instantiate(other, hud->gameObject());
    EXPECT_EQ(HUDButtons::gameHudInstance->gameObject(), made) << "another name registers nothing";
}

// ---- The two phases in the game scene ----

namespace {

// The game as the program brings it up, headless, on the content the build packed; a build
// without main-menu templates gets the small ones of this file.
class MenuPhaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        // A fixed seed, so that the runs started in these tests draw the same numbers each time.
        Random::global().initState(2026);
        root = tempFolder("menu-phase");
        data = root / "data";
        const fs::path assets = root / "StreamingAssets" / "AssetBundles";
        fs::create_directories(data);
        fs::create_directories(assets);
        const fs::path built = fs::path(TOBRIN_BIN_DIR) / "StreamingAssets" / "AssetBundles";
        // The built bundles are linked, not copied, into a folder of the test's own. Removing that
        // folder later deletes the links and leaves the files they point to.
        for (const auto& entry : fs::directory_iterator(built))
            fs::create_symlink(entry.path(), assets / entry.path().filename());
        // Only the "menu" bundle is made here. The other two are left out because the folder may
        // already hold links of those names, and writing to a link would reach the built file
        // behind it.
        if (!fs::exists(assets / "menu"))
            writeFixtureBundles(assets, false, false);
        // Both paths are set before the engine, the store and the boot object are made, since the
        // store is opened on a folder derived from them.
        Paths::setDataFolder(data.string());
        Paths::setStreamingAssets((root / "StreamingAssets").string());
        engine = std::make_unique<Engine>();
        display = std::make_unique<Display>(1280, 720);
        input = std::make_unique<Input>(std::make_unique<InputScript>());
        engine->addSystem(input.get());
        bundles = std::make_unique<BundleStore>(Paths::bundleFolder());
        engine->addSystem(bundles.get());
        boot = std::make_unique<GameBoot>(*engine, *bundles);
        engine->frame();  // the game scene is made; it starts at the next frame
    }
    // Reverse of the way things were built: the boot object refers to the engine and the bundles,
    // and the engine holds raw pointers to the input and the store, so each goes before what it
    // uses.
    void TearDown() override {
        boot.reset();
        engine.reset();
        input.reset();
        bundles.reset();
        display.reset();
        fs::remove_all(root);
    }
    GameManager* gm() const { return GameManager::instance.get(); }
    // Looked up on each call and never kept, because it is null until the scene has made its
    // manager. Callers test it first where that is not certain.
    HUD_Manager* hud() const { return HUD_Manager::instance.get(); }
    // Runs a frame before each test of the condition, so the result is the number of frames run,
    // from 1 up, or -1 when the limit is reached. Hence the callers' check for more than 0. The
    // default of 1200 frames is 20 s of game time.
    int runUntil(const std::function<bool()>& done, int limit = 1200) {
        for (int i = 1; i <= limit; ++i) {
            engine->frame();
            if (done())
                return i;
        }
        return -1;
    }
    bool shown(const char* menu) const {
        GameObject* c = hud()->Container(menu, HUD_Manager::PanelsOf(menu).front().panel);
        return c && c->activeInHierarchy();
    }
    // Shared by both phase tests, so that the first arrival and the return from a run are held to
    // the same state. A failed ASSERT leaves only this helper, and the calling test goes on.
    void expectTheMenuPhase() {
        ASSERT_TRUE(hud());
        for (const char* m : kRunMenus)
            EXPECT_EQ(hud()->Menu(m), nullptr) << m;
        ASSERT_NE(hud()->Menu("Main Menu - Panel"), nullptr);
        EXPECT_TRUE(hud()->IsOpen("Main Menu - Panel"));
        EXPECT_TRUE(hud()->IsOpen("Main Menu - Fade"));
        EXPECT_TRUE(shown("Main Menu - Panel"));
        for (const char* m : kSecondary)
            EXPECT_FALSE(shown(m)) << m;
        EXPECT_FALSE(gm()->inGame);
    }

    // The folder root holds both the data folder and the linked assets, so removing it cleans up
    // everything the test wrote.
    fs::path root, data;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<Display> display;
    std::unique_ptr<Input> input;
    std::unique_ptr<BundleStore> bundles;
    std::unique_ptr<GameBoot> boot;
};

}  // namespace

TEST_F(MenuPhaseTest, WithoutAutoPlayTheSceneLandsInTheMainMenu) {
    ASSERT_TRUE(gm());
    // Takes effect in time because SetUp has run only the frame that makes the scene; the scene
    // starts with the next one and reads the flag then.
    gm()->autoPlay = false;
    ASSERT_GT(runUntil([this] { return hud() && hud()->IsOpen("Main Menu - Panel"); }), 0);
    // Two seconds of frames, enough for fades and delayed hides to finish, and long enough for a
    // run started by mistake to show.
    engine->run(120);
    expectTheMenuPhase();
    EXPECT_EQ(gm()->runStartFrame, 0u) << "no run began";
    // Play: the main menus go, the run's come.
    gm()->CallLoadGameProcess();
    ASSERT_GT(runUntil([this] { return gm()->inGame; }), 0);
    EXPECT_EQ(hud()->Menu("Main Menu - Panel"), nullptr);
    EXPECT_NE(hud()->Menu("Game HUD"), nullptr);
    EXPECT_TRUE(hud()->IsOpen("Game HUD"));
}

TEST_F(MenuPhaseTest, ReturningToTheMainMenuEndsTheRunAndLeavesTheMenuPhase) {
    // Here autoPlay keeps its default, so the scene goes into a run by itself, without the menu
    // phase coming first.
    ASSERT_GT(runUntil([this] { return gm() && gm()->inGame; }), 0);
    EXPECT_EQ(hud()->Menu("Main Menu - Panel"), nullptr) << "autoPlay builds no main menus";
    // Set so that the return has something to clear; it is expected to be false again at the end.
    gm()->weeklyRun = true;
    engine->run(60);
    // The horde's catch cannot be paused over.
    gm()->hordeZombieJumpAnim = true;
    gm()->PauseGame();
    EXPECT_FALSE(gm()->pauseState);
    EXPECT_FALSE(hud()->IsOpen("Pause Menu"));
    gm()->hordeZombieJumpAnim = false;
    gm()->PauseGame();
    ASSERT_TRUE(gm()->pauseState);
    // Called while the game is paused, so the return also has to undo the pause: the flag, and the
    // time scale that is checked to be 1 below.
    gm()->ReturnMainMenu();
    EXPECT_EQ(gm()->mainMenuReturns, 1);
    EXPECT_FALSE(gm()->inGame);
    ASSERT_GT(runUntil([this] { return hud()->Menu("Main Menu - Panel") != nullptr; }), 0);
    engine->run(240);  // the fades and the menus' own delays are over
    expectTheMenuPhase();
    EXPECT_FALSE(gm()->weeklyRun);
    EXPECT_FALSE(gm()->pauseState);
    EXPECT_EQ(HordeInfo::instance.get(), nullptr) << "the horde goes with the run";
    EXPECT_EQ(Time::timeScale(), 1.0f);
    // And a run starts again from there.
    gm()->CallLoadGameProcess();
    // A second start shows that the return left nothing behind that would block a run, and the
    // horde exists again with it.
    ASSERT_GT(runUntil([this] { return gm()->inGame; }), 0);
    EXPECT_NE(HordeInfo::instance.get(), nullptr);
}
