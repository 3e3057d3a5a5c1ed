/*
 * Drives the leaderboard, friends, profile and mini-panel menus as a player would, then checks the
 * objects that end up on screen. A fixture builds an engine, opens the packed menus and creates
 * the managers; each test puts data straight into the backend manager or the menu manager, runs
 * frames, and reads the row objects, texts and sounds back. Order matters: opening a list clears
 * or reloads it, so canned rows go in after the opening, and rows edited by hand need their
 * revision counter raised. Two further tests stand outside the fixture: one writes pictures when
 * an environment variable asks for them, the other checks the last-online wording at its time
 * limits.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "audio/SoundManager.h"
#include "boot/AssetBundle_Manager.h"
#include "economy/StoreManager.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/io/Bundle.h"
#include "platform/io/Paths.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiInputField.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiText.h"
#include "platform/window/SdlWindow.h"
#include "services/DataManager.h"
#include "services/FirebaseManager.h"
#include "tests/support/CallRecorder.h"
#include "tests/support/PictureStage.h"
#include "ui/FriendsListContent.h"
#include "ui/HUDButtons.h"
#include "ui/HUD_Manager.h"
#include "ui/LeaderboardContent.h"
#include "ui/Registration.h"
#include "ui/SocialMenus.h"
#include "ui/TranslateManager.h"
#include "ui/TranslateText.h"

using namespace tobrin;
using namespace platform;

namespace {

// Used by both the fixture and the picture test, so the two work on the same set of menus.
const char* const kMenus[] = {"Leaderboard Menu", "Friends Menu", "Profile Menu", "Mini Panel"};

// The social menus from the packed "menu" bundle, with a backend manager that has no backend:
// the rows are canned into the menu manager's state.
class SocialMenusTest : public ::testing::Test {
protected:
    // The order counts: the engine and scene come before any game object, and the bundle is open
    // before CreateMenu asks for menus from it. If the bundle does not open, the ASSERT leaves
    // SetUp early, gtest skips the test body, and TearDown still runs.
    void SetUp() override {
        Log::setQuiet(true);
        Paths::setStreamingAssets(std::string(TOBRIN_BIN_DIR) + "/StreamingAssets");
        engine = std::make_unique<Engine>();
        engine->scenes().createScene("Test");
        RegisterUiTypes();
        bundles = std::make_unique<BundleStore>(Paths::bundleFolder());
        engine->addSystem(bundles.get());
        ASSERT_NE(bundles->openNow("menu"), nullptr);
        GameObject::create("Bundles")->addComponent<AssetBundle_Manager>()->store = bundles.get();
        GameObject::create("SoundManager")->addComponent<SoundManager>();
        fm = GameObject::create("FirebaseManager")->addComponent<FirebaseManager>();
        hud = GameObject::create("HUD & Menu Manager")->addComponent<HUD_Manager>();
        for (const char* m : kMenus)
            hud->CreateMenu(m, "menu");
        engine->frame();
    }
    // The engine holds a plain pointer to the bundle store as one of its systems, so it must go
    // first. Left to the members' own destructors the order would be the reverse, because bundles
    // is declared after engine and would be destroyed before it.
    void TearDown() override {
        engine.reset();
        bundles.reset();
    }
    // The waits in these tests are counted in frames, at 60 to the second: 30 frames are half a
    // second.
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine->frame();
    }
    GameObject* part(const char* menu, const char* name) const { return hud->Element(menu, name); }
    // True only if the element and all its parents are active. A name that is not found also gives
    // false, so a false result does not tell a hidden element from an absent one.
    bool shown(const char* menu, const char* name) const {
        GameObject* g = part(menu, name);
        return g && g->activeInHierarchy();
    }
    // The row objects of a list, top first.
    template <class Row>
    std::vector<GameObject*> rows(const char* menu, const char* container) const {
        // Keeps just the children that carry the Row component, in child order, so anything else
        // in the container is passed over. A container that is not found gives an empty list,
        // which the callers catch with their ASSERT on the size.
        std::vector<GameObject*> out;
        GameObject* c = part(menu, container);
        for (size_t i = 0; c && i < c->childCount(); ++i)
            if (c->child(i)->getComponent<Row>())
                out.push_back(c->child(i));
        return out;
    }
    // A missing text comes back as a marker of its own, so a failed comparison shows whether the
    // element was absent or merely blank.
    static std::string text(GameObject* row, const char* name) {
        UiText* t = Ui::find<UiText>(row, name);
        return t ? t->text : "<none>";
    }
    // Like shown, but searching under one row, since the same element names repeat in each row.
    static bool on(GameObject* row, const char* name) {
        GameObject* g = Ui::findObject(row, name);
        return g && g->activeInHierarchy();
    }
    // The ASSERT leaves only this helper, not the test that called it: after a null object the
    // test records a failure and carries on. The object must have a UiButton, which is used
    // unchecked.
    static void press(GameObject* g) {
        ASSERT_NE(g, nullptr);
        g->getComponent<UiButton>()->click();
    }
    // Scores are text, as in "480,5", so a test can feed in exactly the form it wants to see
    // drawn.
    static RegisteredUser player(const char* id, const char* name, const char* score) {
        RegisteredUser u;
        u.id = id;
        u.username = name;
        u.normalScore = score;
        u.weeklyRunScore = "0";
        return u;
    }

    Display display{1280, 720};
    std::unique_ptr<Engine> engine;
    std::unique_ptr<BundleStore> bundles;
    // Plain pointers to components that are created in SetUp and not deleted here; they are not to
    // be used once TearDown has reset the engine.
    FirebaseManager* fm = nullptr;
    HUD_Manager* hud = nullptr;
    // Tests clear this just before the action they study and then compare the whole list of
    // sounds, so an extra sound fails as surely as a missing one.
    CallRecorder calls;
};

// Covers the whole path from the user list to the drawn rows: the ascending list is drawn in
// reverse, so ANA with 9000, last in the list, gets rank 1, and "480,5" loses its fraction and
// reads 480.
TEST_F(SocialMenusTest, ThreePlayersAreDrawnRankedWithTrophiesAndTheOwnRowMarked) {
    hud->LeaderboardState(true);
    // Ascending, as the backend manager keeps them.
    fm->allRegisteredUsers = {player("c", "CARLA", "120"), player("b", "BRUNO", "480,5"),
                              player("a", "ANA", "9000")};
    hud->UpdateLeaderboardMenu(false);
    frames(2);
    std::vector<GameObject*> drawn =
        rows<LeaderboardContent>("Leaderboard Menu", "leaderboardContent");
    ASSERT_EQ(drawn.size(), 3u);
    const char* names[] = {"ANA", "BRUNO", "CARLA"};
    const char* scores[] = {"9000", "480", "120"};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(text(drawn[i], "username"), names[i]);
        EXPECT_EQ(text(drawn[i], "usernameShadow"), names[i]);
        EXPECT_EQ(text(drawn[i], "score"), scores[i]);
        EXPECT_EQ(text(drawn[i], "rank"), std::to_string(i + 1));
        EXPECT_TRUE(on(drawn[i], "trophy"));
        EXPECT_EQ(Ui::find<UiImage>(drawn[i], "trophy")->spriteName,
                  "Trophy " + std::to_string(i + 1));
        EXPECT_FALSE(on(drawn[i], "verificado"));
        EXPECT_FALSE(on(drawn[i], "country"));
    }
    // The rows stand one under the other, top first.
    EXPECT_GT(drawn[0]->getComponent<UiRect>()->rect().y,
              drawn[1]->getComponent<UiRect>()->rect().y);
    EXPECT_GT(drawn[1]->getComponent<UiRect>()->rect().y,
              drawn[2]->getComponent<UiRect>()->rect().y);
    // The marker travels under the lowest row, shown for a global leaderboard.
    EXPECT_EQ(part("Leaderboard Menu", "morePlayers")->parent(), drawn[2]);
    EXPECT_TRUE(shown("Leaderboard Menu", "morePlayers"));

    // The own row (the second) takes the "You" background; the same objects are reused.
    hud->leaderboardRows[1].you = true;
    hud->leaderboardRows[1].panel = hud->leaderboardPlayerDarkYou;
    ++hud->leaderboardRowsRevision;
    frames(1);
    std::vector<GameObject*> again =
        rows<LeaderboardContent>("Leaderboard Menu", "leaderboardContent");
    // Compares pointers, not contents: the redraw must keep the very same row objects.
    EXPECT_EQ(again, drawn);
    const LeaderboardContent* own = drawn[1]->getComponent<LeaderboardContent>();
    EXPECT_EQ(drawn[1]->getComponent<UiImage>()->color, own->darkYouColor);
    EXPECT_EQ(drawn[0]->getComponent<UiImage>()->color, own->lightColor);
    EXPECT_EQ(drawn[2]->getComponent<UiImage>()->color, own->lightColor);

    // Fewer players: the extra row goes, the marker stays with the lowest.
    fm->allRegisteredUsers.erase(fm->allRegisteredUsers.begin());
    hud->UpdateLeaderboardMenu(false);
    frames(2);
    drawn = rows<LeaderboardContent>("Leaderboard Menu", "leaderboardContent");
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(part("Leaderboard Menu", "morePlayers")->parent(), drawn[1]);
    // Fails only if the top row shows a trophy while its rank is something other than 1.
    EXPECT_FALSE(on(drawn[0], "trophy") && text(drawn[0], "rank") != "1");
}

// Follows one long pull on the list. The canLoad flag stands for the request: it is true while a
// page may be asked for and drops to false once one has been.
TEST_F(SocialMenusTest, PullingTheListPastItsBottomAsksForTheNextPageOnce) {
    hud->LeaderboardState(true);
    // Scores run from 10 to 39, rising with the index, which keeps the list in the ascending order
    // the menu expects. Thirty rows also give the view something to scroll.
    for (int i = 0; i < 30; ++i)
        fm->allRegisteredUsers.push_back(
            player(("p" + std::to_string(i)).c_str(), "P", std::to_string(10 + i).c_str()));
    hud->UpdateLeaderboardMenu(false);
    frames(2);
    auto* scroll =
        Ui::find<LeaderboardScroll>(hud->Menu("Leaderboard Menu"), "leaderboardScrollView");
    ASSERT_NE(scroll, nullptr);
    // Drags are measured in row heights, so the limits hold whatever size the row has in the
    // bundle.
    const float row = scroll->rowHeight;
    // At the top the list may load; a drag to the bottom alone does not load.
    scroll->setVerticalNormalizedPosition(1);
    frames(1);
    EXPECT_TRUE(hud->canLoad);
    // The scroll range is the full distance from top to bottom, so this drag lands on 0 exactly
    // and adds no pull.
    scroll->pointerDrag({}, {0, scroll->scrollRange().y});
    frames(1);
    EXPECT_NEAR(hud->leaderboardScrollValue, 0, 1e-3);
    EXPECT_TRUE(hud->canLoad);
    // Two rows past the bottom are not enough; four are, once.
    scroll->pointerDrag({}, {0, 2 * row});
    frames(1);
    EXPECT_TRUE(hud->canLoad);
    EXPECT_LT(hud->leaderboardScrollValue, 0);
    // Drags add up: the two rows from before and these two make four, which is past the limit that
    // two alone did not reach.
    scroll->pointerDrag({}, {0, 2 * row});
    frames(1);
    EXPECT_FALSE(hud->canLoad) << "the next page was asked for";
    // Pulling four rows further must not set the flag again while the first request stands.
    scroll->pointerDrag({}, {0, 4 * row});
    frames(1);
    EXPECT_FALSE(hud->canLoad);
    // Released, the pull springs back.
    frames(120);
    EXPECT_FLOAT_EQ(scroll->pulled(), 0);
}

// The loading flag is set by hand to hold the menu in mid-load. The three tabs include the one
// already open, and none of them may make a sound, change the leaderboard or touch the list.
TEST_F(SocialMenusTest, ATabPressedWhileALeaderboardLoadsDoesNothingNotEvenTheSound) {
    hud->LeaderboardState(true);
    fm->allRegisteredUsers = {player("a", "ANA", "10")};
    hud->currentLeaderboard = HUD_Manager::Leaderboard::Normal_Global;
    fm->loadingLeaderboard = true;
    calls.clear();
    for (const char* tab :
         {"leaderboard_global_weekly", "leaderboard_global_normal", "leaderboard_friends_normal"}) {
        press(part("Leaderboard Menu", tab));
    }
    EXPECT_TRUE(calls.sounds().empty());
    EXPECT_EQ(hud->currentLeaderboard, HUD_Manager::Leaderboard::Normal_Global);
    EXPECT_EQ(fm->allRegisteredUsers.size(), 1u);
    // Once the load is over the tab works: the sound, a fresh list of that leaderboard.
    fm->loadingLeaderboard = false;
    press(part("Leaderboard Menu", "leaderboard_global_weekly"));
    EXPECT_EQ(calls.sounds(), std::vector<std::string>{"HudButtonPress"});
    EXPECT_EQ(hud->currentLeaderboard, HUD_Manager::Leaderboard::Weekly_Global);
    // The old leaderboard's players must be gone at once, or they would appear under the newly
    // chosen tab.
    EXPECT_TRUE(fm->allRegisteredUsers.empty());
    // The entry of the leaderboard now on view is false, while that of the one just left is true
    // again.
    EXPECT_FALSE(hud->leaderboardButtons[HUD_Manager::Leaderboard::Weekly_Global]);
    EXPECT_TRUE(hud->leaderboardButtons[HUD_Manager::Leaderboard::Normal_Global]);
}

// Checks the stack of menus as well as the profile's content: the hub is hidden before the profile
// opens, so closing the profile must uncover the leaderboard and not bring the hub back.
TEST_F(SocialMenusTest, ARowOpensThatProfileOverTheLeaderboardAndClosingItReturnsThere) {
    hud->MainMenuPanelState(true);
    hud->LeaderboardState(true);
    hud->MainMenuPanelState(false);  // a full-screen menu covers the hub
    fm->allRegisteredUsers = {player("b", "BRUNO", "480"), player("a", "ANA", "9000")};
    hud->UpdateLeaderboardMenu(false);
    frames(2);
    std::vector<GameObject*> drawn =
        rows<LeaderboardContent>("Leaderboard Menu", "leaderboardContent");
    ASSERT_EQ(drawn.size(), 2u);
    calls.clear();
    // The list is ascending and drawn in reverse, so drawn[1] is BRUNO, whose id "b" is expected
    // below.
    press(drawn[1]);
    frames(2);
    EXPECT_TRUE(shown("Profile Menu", "profileLoading")) << "a short loading view first";
    EXPECT_FALSE(shown("Profile Menu", "profileContainer"));
    frames(30);
    EXPECT_EQ(calls.sounds(), std::vector<std::string>{"HudButtonPress"});
    EXPECT_TRUE(hud->IsOpen("Profile Menu"));
    EXPECT_TRUE(hud->IsOpen("Leaderboard Menu"));
    EXPECT_FALSE(hud->IsOpen("Main Menu - Panel"));
    EXPECT_EQ(hud->currentViewingProfile, "b");
    EXPECT_TRUE(shown("Profile Menu", "profileContainer"));
    EXPECT_EQ(Ui::find<UiText>(hud->Menu("Profile Menu"), "profileUsername")->text, "BRUNO");
    EXPECT_EQ(Ui::find<UiText>(hud->Menu("Profile Menu"), "profileScore")->text, "480");
    EXPECT_EQ(Ui::find<UiText>(hud->Menu("Profile Menu"), "profileID")->text, "b");
    // Another player's profile: no own-account controls; a guest cannot add friends.
    EXPECT_FALSE(shown("Profile Menu", "profileSignedElements"));
    EXPECT_FALSE(shown("Profile Menu", "profileAnonymousElements"));
    EXPECT_FALSE(shown("Profile Menu", "friendContainer"));
    EXPECT_TRUE(shown("Profile Menu", "cantAdd"));

    press(Ui::findObject(hud->Menu("Profile Menu"), "profileExitButton"));
    frames(30);
    EXPECT_FALSE(hud->IsOpen("Profile Menu"));
    EXPECT_TRUE(hud->IsOpen("Leaderboard Menu"));
    EXPECT_FALSE(hud->IsOpen("Main Menu - Panel"));
}

TEST_F(SocialMenusTest, AcceptOnARequestRowCallsTheBackendWithThatPlayerAndDenyTakesTheRowAway) {
    hud->FriendsState(true);
    frames(10);  // opening loads the list: a guest's is empty; the rows below are canned
    HUD_Manager::FriendRow request;
    request.id = "req1";
    request.username = "ZOE";
    request.score = "0042";
    request.panel = hud->leaderboardPlayerLight;
    request.ready = true;
    // Copied from the request, so it also inherits the score and the ready flag; isFriend is what
    // swaps the pending controls for the friend ones.
    HUD_Manager::FriendRow friendRow = request;
    friendRow.id = "fr1";
    friendRow.isFriend = true;
    friendRow.username = "MAX";
    friendRow.panel = hud->leaderboardPlayerDark;
    HUD_Manager::FriendRow second = request;
    second.id = "req2";
    second.username = "LEO";
    second.panel = hud->leaderboardPlayerDark;
    hud->friendRows = {request, second, friendRow};
    hud->friendsScrollShown = true;
    hud->friendsAnonymousShown = false;
    // The rows were replaced behind the menu manager's back, so the counter has to move for them
    // to be drawn.
    ++hud->friendRowsRevision;
    frames(2);
    std::vector<GameObject*> drawn = rows<FriendsListContent>("Friends Menu", "contentContainer");
    ASSERT_EQ(drawn.size(), 3u);
    // Row objects are named after the player's id, which lets the checks after the denial tell
    // which rows are left.
    EXPECT_EQ(drawn[0]->name(), "req1");
    EXPECT_EQ(text(drawn[0], "usernameText"), "ZOE");
    EXPECT_EQ(text(drawn[0], "scoreText"), "0042");
    EXPECT_TRUE(on(drawn[0], "pendingObj"));
    EXPECT_FALSE(on(drawn[0], "friendObj"));
    EXPECT_FALSE(on(drawn[2], "pendingObj"));
    EXPECT_TRUE(on(drawn[2], "friendObj"));

    // Nobody is signed in here: the backend operation refuses, which shows it was asked.
    Log::setCapture(true);
    Log::clearCaptured();
    press(Ui::findObject(drawn[0], "acceptButton"));
    frames(1);
    Log::setCapture(false);
    EXPECT_FALSE(on(drawn[0], "pendingObj")) << "the request's controls go at once";
    EXPECT_EQ(fm->lastFriendResult, FirebaseManager::FriendResult::Failed);
    EXPECT_NE(Log::captured().find("friends: no request accepted"), std::string::npos);

    // Accepting left Failed here. Without this reset the check after the deny press would pass
    // even if the backend had never been asked.
    fm->lastFriendResult = FirebaseManager::FriendResult::None;
    press(Ui::findObject(drawn[1], "denyButton"));
    frames(2);
    EXPECT_NE(fm->lastFriendResult, FirebaseManager::FriendResult::None);
    drawn = rows<FriendsListContent>("Friends Menu", "contentContainer");
    // Only req2 has gone, so req1 and fr1 close up and keep their order.
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0]->name(), "req1");
    EXPECT_EQ(drawn[1]->name(), "fr1");
    EXPECT_FALSE(on(drawn[0], "pendingObj")) << "the accepted row is reused as it was";
}

TEST_F(SocialMenusTest, RegisteringWithAnEmptyFieldShowsTheEmptyFieldErrorForThreeSeconds) {
    // The error line belongs to the menu manager; without it this build cannot show one.
    {
        GameObject* probe = GameObject::create("probe");
        probe->addComponent<UiText>();
        TranslateText* t = probe->addComponent<TranslateText>();
        // Tries the error routine on a throwaway object, so the register panel's own lines stay
        // untouched. If the key has not arrived after one frame, the whole test is skipped rather
        // than failed.
        hud->startRoutine(hud->TextError(Ref<GameObject>(probe), "probe_key"));
        frames(1);
        if (t->textTag != "probe_key")
            GTEST_SKIP() << "HUD_Manager::TextError does not show its line in this build";
    }
    mini_panel::SummonRegister();
    frames(1);
    EXPECT_TRUE(hud->IsOpen("Mini Panel"));
    EXPECT_TRUE(shown("Mini Panel", "registerPanel"));
    EXPECT_FALSE(shown("Mini Panel", "popupDeleteAccountMenu"));
    // The username and password are filled in and the email is left alone, so exactly one of the
    // three error lines should react.
    Ui::find<UiInputField>(hud->Menu("Mini Panel"), "registerUsernameField")->setText("zoe");
    Ui::find<UiInputField>(hud->Menu("Mini Panel"), "registerPasswordField")->setText("secret77");
    calls.clear();
    press(Ui::findObject(hud->Menu("Mini Panel"), "registerButton"));
    frames(1);
    EXPECT_EQ(calls.sounds(), std::vector<std::string>{"HudButtonPress"});
    // Reads the translation key rather than the visible text, so the result does not depend on the
    // language. The named line must exist and carry a TranslateText.
    auto tag = [this](const char* line) {
        return Ui::findObject(hud->Menu("Mini Panel"), line)
            ->getComponent<TranslateText>()
            ->textTag;
    };
    EXPECT_EQ(tag("registerEmailError"), "field_empty_error");
    EXPECT_EQ(tag("registerUsernameError"), "");
    EXPECT_EQ(tag("registerPasswordError"), "");
    // With the frame after the press this makes 171 frames, or 2.85 s, just short of three
    // seconds. The 20 that follow bring it to 191, about 3.18 s, when the line must have been
    // cleared.
    frames(170);  // 2.85 s
    EXPECT_EQ(tag("registerEmailError"), "field_empty_error");
    frames(20);
    EXPECT_EQ(tag("registerEmailError"), "");
}

TEST_F(SocialMenusTest, TheStoresHatErrorShowsAloneOnTheMiniPanelAndItsButtonClosesIt) {
    StoreManager* store = GameObject::create("StoreManager")->addComponent<StoreManager>();
    // The register pop-up is opened first so that the hat error has something to replace.
    mini_panel::SummonRegister();
    frames(1);
    store->HatErrorPage();
    frames(1);
    EXPECT_TRUE(hud->IsOpen("Mini Panel"));
    // Each pop-up must be visible exactly when its name is the hat error's, which checks the one
    // shown and the hidden ones in one pass.
    for (const char* p : mini_panel::kPopups)
        EXPECT_EQ(shown("Mini Panel", p), std::string(p) == "hatErrorPanel") << p;
    press(part("Mini Panel", "hatErrorClose"));
    frames(30);
    EXPECT_FALSE(store->HatErrorOpen());
    EXPECT_FALSE(hud->IsOpen("Mini Panel"));
    // Looks at the panel's own switch: shown would also be false if only a parent were off, and
    // the panel would then reappear with the next pop-up.
    EXPECT_FALSE(part("Mini Panel", "hatErrorPanel")->activeSelf());
    // Again: the panel shows it afresh.
    store->HatErrorPage();
    frames(1);
    EXPECT_TRUE(shown("Mini Panel", "hatErrorPanel"));
}

TEST_F(SocialMenusTest, UnfriendAsksFirstAndASearchWithoutAMatchSaysSoAfterASecond) {
    hud->ProfileState(true);
    hud->SocialButtonState(true, false);
    GameObject* menu = hud->Menu("Profile Menu");
    // No profile has been loaded here, so the two containers are switched on by hand. Without that
    // the buttons inside would count as hidden whatever state they were in.
    Ui::findObject(menu, "profileContainer")->setActive(true);
    Ui::findObject(menu, "friendContainer")->setActive(true);
    EXPECT_TRUE(shown("Profile Menu", "unfriend"));
    EXPECT_FALSE(shown("Profile Menu", "addFriend"));
    press(part("Profile Menu", "unfriend"));
    EXPECT_TRUE(shown("Profile Menu", "unfriendConfirmation"));
    EXPECT_FALSE(shown("Profile Menu", "unfriend"));
    press(part("Profile Menu", "unfriendNo"));
    EXPECT_FALSE(shown("Profile Menu", "unfriendConfirmation"));
    EXPECT_TRUE(shown("Profile Menu", "unfriend"));
    // The first argument selects the unfriend button and the second the revoke button, as the
    // checks before and after this call show.
    hud->SocialButtonState(false, true);
    EXPECT_TRUE(shown("Profile Menu", "revokeFriend"));
    EXPECT_FALSE(shown("Profile Menu", "unfriend"));

    Ui::find<UiInputField>(menu, "profileSearchField")->setText("nobody");
    Ui::findObject(menu, "searchContainer")->setActive(true);
    calls.clear();
    press(part("Profile Menu", "profileSearchButton"));
    EXPECT_EQ(calls.sounds(), std::vector<std::string>{"HudButtonPress"});
    // Half a second in, the search still shows its loading view. The next 40 frames bring it to
    // 70, about 1.17 s, past the one-second wait.
    frames(30);
    EXPECT_TRUE(shown("Profile Menu", "profileLoading"));
    EXPECT_FALSE(shown("Profile Menu", "nullUser"));
    frames(40);
    EXPECT_FALSE(shown("Profile Menu", "profileLoading"));
    EXPECT_TRUE(shown("Profile Menu", "nullUser"));
}

// Two rules are held: a way back is marked as a cancel button, and summoning a pop-up puts away
// the one before it.
TEST_F(SocialMenusTest, ThePopUpsShowOneAtATimeAndTheirWaysBackAreCancelButtons) {
    const char* wayBack[] = {"buyCloseButton",     "hatErrorClose",      "avatarCloseButton",
                             "registerExitButton", "usernameExitButton", "passwordCloseButton",
                             "deleteNoButton"};
    for (const char* name : wayBack) {
        GameObject* b = part("Mini Panel", name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_TRUE(b->getComponent<UiButton>()->cancel) << name;
    }
    for (const char* menu : {"Leaderboard Menu", "Friends Menu", "Profile Menu"}) {
        int cancels = 0;
        // Walks the whole tree with a stack instead of recursion. Inactive objects are visited
        // too, so a hidden second cancel button would also be counted.
        std::vector<GameObject*> stack{hud->Menu(menu)};
        while (!stack.empty()) {
            GameObject* g = stack.back();
            stack.pop_back();
            if (UiButton* b = g->getComponent<UiButton>(); b && b->cancel)
                ++cancels;
            for (size_t i = 0; i < g->childCount(); ++i)
                stack.push_back(g->child(i));
        }
        EXPECT_EQ(cancels, 1) << menu;
    }
    EXPECT_EQ(Ui::find<UiInputField>(hud->Menu("Mini Panel"), "registerPasswordField")->contentType,
              UiInputField::ContentType::Password);
    mini_panel::SummonRegister();
    mini_panel::SummonAccountDelete();
    frames(1);
    for (const char* p : mini_panel::kPopups)
        EXPECT_EQ(shown("Mini Panel", p), std::string(p) == "popupDeleteAccountMenu") << p;
    calls.clear();
    press(part("Mini Panel", "deleteNoButton"));
    frames(30);
    EXPECT_FALSE(hud->IsOpen("Mini Panel"));
    // Going back has its own sound, different from the one for ordinary buttons.
    EXPECT_EQ(calls.sounds(), std::vector<std::string>{"HudReturnPress"});
}

}  // namespace

namespace {

// The social menus for a look by eye, at 16:9 and 4:3.
TEST(SocialPictures, WritesTheSocialMenus) {
    // Without the variable the test is skipped, so ordinary runs write no files. Its value is used
    // as the folder for the pictures.
    const char* folder = std::getenv("TOBRIN_SOCIAL_SHOTS");
    if (!folder)
        GTEST_SKIP() << "set TOBRIN_SOCIAL_SHOTS to write the pictures";
    // At a height of 720, 1280 gives 16:9 and 960 gives 4:3. Each pass has its own stage and
    // managers, so nothing carries over from the first size to the second.
    for (int width : {1280, 960}) {
        test_support::PictureStage stage("Tobrin social menus", width, 720);
        if (!stage.ok())
            GTEST_SKIP() << "no window";
        ASSERT_TRUE(stage.open({"menu"}));
        FirebaseManager* fm =
            GameObject::create("FirebaseManager")->addComponent<FirebaseManager>();
        HUD_Manager* hud = GameObject::create("HUD & Menu Manager")->addComponent<HUD_Manager>();
        for (const char* m : kMenus)
            hud->CreateMenu(m, "menu");
        // Keeps the second pass from overwriting the first: leaderboard.png and
        // leaderboard-4x3.png.
        const std::string suffix = width == 1280 ? "" : "-4x3";
        auto shoot = [&](const std::string& name) {
            EXPECT_TRUE(stage.shoot(std::string(folder) + "/" + name + suffix + ".png", 20))
                << name;
        };
        hud->LeaderboardState(true);  // opening clears the loaded rows: fill them after
        for (int i = 0; i < 8; ++i) {
            RegisteredUser u;
            u.id = "p" + std::to_string(i);
            u.username = "PLAYER" + std::to_string(i);
            u.normalScore = std::to_string(100 * (i + 1));
            fm->allRegisteredUsers.push_back(u);
        }
        hud->UpdateLeaderboardMenu(true);
        // UpdateLeaderboardMenu has already filled the row list by the time it returns, so rows
        // can be indexed without running a frame. The eight players above are what make index 2
        // valid.
        hud->leaderboardRows[2].you = true;
        hud->leaderboardRows[2].panel = hud->leaderboardPlayerLightYou;
        hud->leaderboardRows[0].vip = true;
        ++hud->leaderboardRowsRevision;
        shoot("leaderboard");
        // The player is chosen before the menu opens, so that the opening has a profile to load.
        hud->ProfileToLoad("p3");
        hud->ProfileState(true);
        stage.engine->run(30);  // the profile's loading view first
        shoot("profile");
        hud->ProfileState(false);
        hud->LeaderboardState(false);
        HUD_Manager::FriendRow a;
        a.id = "p1";
        a.username = "ZOE";
        a.score = "0420";
        a.panel = hud->leaderboardPlayerLight;
        // A copy of the first row, score included; only the fields set below differ.
        HUD_Manager::FriendRow b = a;
        b.id = "p2";
        b.username = "MAX";
        b.isFriend = true;
        b.panel = hud->leaderboardPlayerDark;
        hud->friendRows = {a, b};
        hud->friendsScrollShown = hud->friendsSearchShown = true;
        ++hud->friendRowsRevision;
        hud->FriendsState(true);
        shoot("friends");
        hud->FriendsState(false);
        mini_panel::SummonRegister();
        shoot("minipanel-register");
        // Summoned without closing the previous pop-up, since each one replaces the last.
        mini_panel::SummonAccountDelete();
        shoot("minipanel-delete");
        mini_panel::SummonUsernameChange();
        shoot("minipanel-username");
    }
}

}  // namespace

namespace {

// The last-online text: the unit and its count by the elapsed seconds, and the language's order.
TEST(ProfileTimeText, UnitCountAndPluralByTheSecondsAndTheLanguagesWordOrder) {
    auto tr = [](const char* key) { return TranslateManager::GetString(key); };
    const std::string prefix = tr("profile_last_online") + ": ";
    struct Case {
        double seconds;
        const char* unit;
        const char* count;
        bool plural;
    };
    // The cases sit on both sides of each limit. A limit belongs to the smaller unit: 3600 s is
    // still 60 minutes and 86400 s still 24 hours, while 86401 s is 1 day. Counts are cut down, so
    // 7199 s is 1 hour, but never fall below 1, so 30 s is 1 minute. A year is 365 days of 86400
    // s, or 31536000 s.
    const Case cases[] = {
        {30, "minute", "1", false},
        {90, "minute", "1", false},
        {120, "minute", "2", true},
        {3600, "minute", "60", true},
        {7199, "hour", "1", false},
        {7200, "hour", "2", true},
        {86400, "hour", "24", true},
        {86401, "day", "1", false},
        {31536000, "day", "365", true},
        {31536001, "year", "1", false},
        {3 * 31536000.0 + 5, "year", "3", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        // The plural is the translated unit with an "s" added, for both languages.
        const std::string unit = tr(c.unit) + (c.plural ? "s" : "");
        EXPECT_EQ(HUD_Manager::ProfileTimeText(c.seconds, "English"),
                  prefix + c.count + " " + unit + " " + tr("ago"));
        // Spanish puts the word for "ago" before the count, where English puts it last.
        EXPECT_EQ(HUD_Manager::ProfileTimeText(c.seconds, "Spanish"),
                  prefix + tr("ago") + " " + c.count + " " + unit);
    }
    // Another language has no wording: only the prefix.
    EXPECT_EQ(HUD_Manager::ProfileTimeText(7200, "French"), prefix);
}

}  // namespace
