/*
 * Drives the profile menu, the avatar chooser and the player search through the real HUD code, and
 * checks what ends up on screen. The fixture's become() tears down the running engine and builds a
 * new one for a named player; a test then fills that player's record, opens a profile and steps
 * frames until the elements it waits for show or hide. Tests with several players start a local
 * server first, since what one player saved there is what the next one reads. Query encoding, the
 * last-online wording and the picture writer stand outside the fixture and build their own scenes.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/SoundManager.h"
#include "boot/AssetBundle_Manager.h"
#include "economy/AchievementsManager.h"
#include "economy/StoreManager.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/io/Bundle.h"
#include "platform/io/Paths.h"
#include "platform/net/DatabaseQuery.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiInputField.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiText.h"
#include "services/AutoSignIn.h"
#include "services/DataManager.h"
#include "services/FirebaseManager.h"
#include "tests/support/BackendLauncher.h"
#include "tests/support/CallRecorder.h"
#include "tests/support/LocalServer.h"
#include "tests/support/PictureStage.h"
#include "tests/support/TestFolder.h"
#include "ui/HUDButtons.h"
#include "ui/HUD_Manager.h"
#include "ui/ProfileAvatarContent.h"
#include "ui/Registration.h"
#include "ui/TranslateManager.h"

using namespace tobrin;
using namespace platform;
namespace fs = std::filesystem;

namespace {

// become() and the picture test create these from the "menu" bundle; part(), shown() and text()
// look elements up by the same names, so a renamed menu has to change here and in the tests.
const char* const kMenus[] = {"Profile Menu", "Mini Panel", "Friends Menu"};

// The profile menu and the mini panel from the packed "menu" bundle over the game's managers;
// with `backend`, each player is a device of its own against the real local server.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::test_support::captureLog();
        // Has to be set before become(), which opens the bundle store at Paths::bundleFolder().
        Paths::setStreamingAssets(std::string(TOBRIN_BIN_DIR) + "/StreamingAssets");
        folder = freshTestFolder("tobrin-profile");
    }
    void TearDown() override {
        // The engine holds a raw pointer to the bundle store as one of its systems, so it goes
        // first. Left to the destructor the order would be the reverse, because bundles is
        // declared after engine and would be destroyed before it.
        engine.reset();
        bundles.reset();
        // The settings outlive the fixture. A URL left here would make become() in a later test
        // without a server try to sign in at one that has stopped.
        FirebaseManager::settings().backendUrl.clear();
        server.stop();
        Log::setCapture(false);
        Log::clearCaptured();
        fs::remove_all(folder);
    }
    bool startServer() {
        // A backend that is not built and one that does not start both give false, which
        // NEEDS_SERVER turns into a skipped test and not a failed one.
        if (!fs::exists(::test_support::kLocalBackend))
            return false;
        fs::create_directories(folder / "server");
        if (!server.start(::test_support::localServer(folder / "server", 10)))
            return false;
        // become() takes a non-empty URL as the sign to sign in, so the server has to be started
        // before the first player.
        FirebaseManager::settings().backendUrl = server.url();
        return true;
    }
    // Starts the program as `player` (signed in when there is a server) with the two menus.
    std::string become(const std::string& player) {
        // Same order as in TearDown: the engine still points at the old bundle store. From here
        // until they are set again below, the manager pointers of the previous player are
        // dangling.
        engine.reset();
        bundles.reset();
        // The data folder is what makes each player a separate device with an account of its own.
        // Becoming the same name twice in one test would find the earlier folder again, as
        // create_directories leaves an existing one alone.
        fs::create_directories(folder / player);
        Paths::setDataFolder((folder / player).string());
        engine = std::make_unique<Engine>();
        engine->scenes().createScene("Test");
        RegisterUiTypes();
        bundles = std::make_unique<BundleStore>(Paths::bundleFolder());
        engine->addSystem(bundles.get());
        // EXPECT and not ASSERT in this method, because gtest's fatal checks can only be used in
        // functions that return void, and this one returns the id.
        EXPECT_NE(bundles->openNow("menu"), nullptr);
        GameObject::create("Bundles")->addComponent<AssetBundle_Manager>()->store = bundles.get();
        GameObject::create("SoundManager")->addComponent<SoundManager>();
        achievements =
            GameObject::create("AchievementsManager")->addComponent<AchievementsManager>();
        store = GameObject::create("StoreManager")->addComponent<StoreManager>();
        fm = GameObject::create("FirebaseManager")->addComponent<FirebaseManager>();
        GameObject* go = GameObject::create("DataManager");
        // The component is added while its object is inactive, and the object is switched on only
        // after dm is set. Keep the three steps in this order.
        go->setActive(false);
        dm = go->addComponent<DataManager>();
        go->setActive(true);
        std::string id;
        // Without a server this whole block is left out: nobody signs in and the returned id is
        // empty.
        if (!FirebaseManager::settings().backendUrl.empty()) {
            auto* signIn = GameObject::create("Sign In")->addComponent<AutoSignIn>();
            EXPECT_TRUE(frames([&] { return signIn->done; }, 30));
            EXPECT_TRUE(signIn->signedIn);
            // Signing in may leave data to be stored. Waiting for it here means a later become()
            // does not drop this engine with a save still under way.
            EXPECT_TRUE(frames([&] { return !dm->AnyUnsaved(); }));
            id = fm->auth ? fm->auth->userId() : std::string();
        }
        // The HUD comes last, so the menus are created with the managers in place and the sign-in
        // over. The single frame below lets them start before the test touches them.
        hud = GameObject::create("HUD & Menu Manager")->addComponent<HUD_Manager>();
        for (const char* m : kMenus)
            hud->CreateMenu(m, "menu");
        engine->frame();
        return id;
    }
    // The signed-in guest becomes an e-mail account named `name`.
    void registered(const std::string& email, const std::string& name) {
        // Linking keeps the account's id: the id that become() returned for the guest is still the
        // right one for open() afterwards.
        auto linked = fm->auth->linkWithEmail(email, "secret12");
        ASSERT_TRUE(frames([&] { return linked.done(); }));
        ASSERT_TRUE(linked.succeeded()) << linked.error();
        dm->firebaseGameData.username = name;
        dm->firebaseGameData.email = FirebaseManager::Upper(email);
        save();
    }
    void save() {
        dm->Call_Firebase_Save_Game();
        dm->Call_Firebase_Save_Social();
        // The two calls above only start the saving. The record has reached the server once
        // nothing is unsaved, and only then may the test go on to another player who reads it.
        ASSERT_TRUE(frames([&] { return !dm->AnyUnsaved(); }));
    }
    bool frames(const std::function<bool()>& done, double seconds = 10) {
        // The limit is in real seconds, since server answers take real time; the short sleep gives
        // the server room to work between frames. The condition is tested once more on return, so
        // one that comes true in the last frame still counts.
        const double end = HttpClient::now() + seconds;
        while (!done() && HttpClient::now() < end) {
            engine->frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // Runs a fixed number of frames with no sleep and no condition, for checks on what must be
    // there, or not yet there, after a given stretch of frames.
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine->frame();
    }
    void run(Routine routine) {
        // The routine runs on the FirebaseManager's component and moves on only while frames are
        // run, hence the wait. It gets 30 seconds, more than the usual 10.
        auto handle = fm->startRoutine(std::move(routine));
        ASSERT_TRUE(frames([&] { return !handle.running(); }, 30));
    }
    // Opens the profile of `id` ("" the own) and waits until it is on screen.
    void open(const std::string& id) {
        hud->ProfileState(true);
        hud->ProfileToLoad(id);
        // Two waits, because a profile opened earlier may still be on screen. Waiting for the
        // container alone would end at once and let the test read the previous player's texts.
        ASSERT_TRUE(frames([&] { return !shown("profileContainer"); }));
        ASSERT_TRUE(frames([&] { return shown("profileContainer"); })) << "profile " << id;
    }
    GameObject* part(const char* menu, const char* name) const { return hud->Element(menu, name); }
    bool shown(const char* name, const char* menu = "Profile Menu") const {
        // An element that is missing counts as not shown, and so does an active one inside an
        // inactive parent. A misspelt name therefore satisfies a check that something is hidden.
        GameObject* g = part(menu, name);
        return g && g->activeInHierarchy();
    }
    std::string text(const char* name, const char* menu = "Profile Menu") const {
        UiText* t = Ui::find<UiText>(hud->Menu(menu), name);
        return t ? t->text : "<none>";
    }
    // Which of the friendship controls and messages show, as one line.
    std::string controls() const {
        // The names come out in the order of this list, whatever their order on screen, so
        // expected strings must follow it: "friendContainer addFriend", not the other way round.
        // With nothing shown the result is "".
        std::string out;
        for (const char* c : {"friendContainer", "addFriend", "revokeFriend", "unfriend", "cantAdd",
                              "anonymousProfile", "profileSignedElements",
                              "profileAnonymousElements", "summonAvatarButton"})
            if (shown(c))
                out += std::string(out.empty() ? "" : " ") + c;
        return out;
    }
    void command(const std::string& words) {
        // Runs the backend program once on the running server's data folder, to write what the
        // game itself would not. The line passes through the shell, so JSON arguments need their
        // own single quotes, as the verified-accounts test does.
        const std::string line = ::test_support::kLocalBackend + " --data-dir " +
                                 (folder / "server").string() + " " + words + " > /dev/null";
        ASSERT_EQ(std::system(line.c_str()), 0) << words.substr(0, 80);
    }

    Display display{1280, 720};
    fs::path folder;
    ::test_support::BackendLauncher server;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<BundleStore> bundles;
    // Not owned: these components live in the current engine's scene and are set anew by each
    // become(). A pointer copied before a become() must not be used after it.
    AchievementsManager* achievements = nullptr;
    StoreManager* store = nullptr;
    FirebaseManager* fm = nullptr;
    DataManager* dm = nullptr;
    HUD_Manager* hud = nullptr;
    CallRecorder calls;
};

// A macro and not a method, because GTEST_SKIP returns from the function it stands in and has to
// leave the test body itself. It belongs on the first line of a test, ahead of become().
#define NEEDS_SERVER()  \
    if (!startServer()) \
    GTEST_SKIP() << "the local backend is not built"

TEST_F(ProfileTest, TheChooserListsOwnedAvatarsThenClaimedBadgesInMenuOrderAndWearsThePressedOne) {
    become("solo");
    // Four achievements, their menu places shuffled; two of them claimed.
    achievements->achievementsList = {{"Boing"}, {"Bouncer"}, {"Eat This"}, {"Extinction"}};
    const int32_t order[] = {2, 0, 3, 1};
    for (size_t i = 0; i < 4; ++i)
        achievements->achievementsList[i].orderInMenu = order[i];
    // Going by the rows expected below, -1 marks a claimed achievement, here at index 0 and 3,
    // while 3 and 0 are not claimed. Extinction has menu place 1 and Boing place 2, so Extinction
    // is drawn first although Boing stands first in the list.
    dm->firebaseGameData.achievements = {-1, 3, 0, -1};  // Boing (place 2), Extinction (1)
    // The chooser's total counts the entries of both pages, 6 + 4 = 10, not the three avatars the
    // player owns.
    store->avatarPages.resize(2);
    store->avatarPages[0].iconCostList.resize(6);
    store->avatarPages[1].iconCostList.resize(4);
    dm->firebaseGameData.iconList = {"Avatar_Tobrin", "Avatar_Cat", "Avatar_Owl"};
    dm->firebaseGameData.activeIcon = "Avatar_Cat";
    open("");
    ASSERT_TRUE(shown("summonAvatarButton"));
    calls.clear();
    part("Profile Menu", "summonAvatarButton")->getComponent<UiButton>()->click();
    frames(2);
    EXPECT_TRUE(hud->IsOpen("Mini Panel"));
    EXPECT_TRUE(shown("avatarLoading", "Mini Panel")) << "half a second of loading first";
    for (const char* other : {"itemBuyPopupPanel", "popupDeleteAccountMenu", "registerPanel"})
        EXPECT_FALSE(shown(other, "Mini Panel")) << other;
    // Collects the rows in child order, which is the order on screen, and passes over children
    // without the row component. A missing container gives an empty list, which the size check
    // below reports.
    auto rows = [this] {
        std::vector<ProfileAvatarContent*> out;
        GameObject* c = part("Mini Panel", "avatarContentContainer");
        for (size_t i = 0; c && i < c->childCount(); ++i)
            if (auto* row = c->child(i)->getComponent<ProfileAvatarContent>())
                out.push_back(row);
        return out;
    };
    for (int pass = 0; pass < 2; ++pass) {  // a second opening builds the rows afresh
        SCOPED_TRACE(pass);
        if (pass == 1) {
            // Starts the loading again with the panel still open. The one frame lets the loading
            // view come back; otherwise the wait below could end at once on the first pass's rows.
            hud->startRoutine(hud->LoadProfileAvatar());
            frames(1);
        }
        ASSERT_TRUE(frames([&] { return !shown("avatarLoading", "Mini Panel"); }));
        std::vector<ProfileAvatarContent*> drawn = rows();
        // Three owned avatars and two badges. On the second pass the same 5 also shows that the
        // earlier rows were removed, as leaving them would give 10.
        ASSERT_EQ(drawn.size(), 5u);
        const char* names[] = {"Avatar_Tobrin", "Avatar_Cat", "Avatar_Owl", "Extinction", "Boing"};
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(drawn[i]->avatarName, names[i]);
            // True for the three store avatars and false for the two badges.
            EXPECT_EQ(drawn[i]->saveStore, i < 3) << names[i];
        }
        EXPECT_EQ(text("unlockedAvatarsText", "Mini Panel"), "5");
        EXPECT_EQ(text("totalAvatarsText", "Mini Panel"), "14");  // 10 store avatars + 4
        EXPECT_FLOAT_EQ(hud->avatarFill, 5.0f / 14.0f);
        UiRect* fill =
            part("Mini Panel", "unlockedAvatarsSlider")->findChild("Fill")->getComponent<UiRect>();
        // The bar is drawn by moving the right anchor of its fill: 5 of 14 gives about 0.357 of
        // the width.
        EXPECT_FLOAT_EQ(fill->anchorMax.x, 5.0f / 14.0f);
        // The worn avatar is marked and cannot be pressed again.
        EXPECT_TRUE(drawn[1]->selected->activeSelf());
        EXPECT_FALSE(drawn[1]->equip->getComponent<UiButton>()->interactable);
        EXPECT_FALSE(drawn[3]->selected->activeSelf());
        EXPECT_EQ(hud->equipped.get(), drawn[1]);
    }
    // Wearing a badge: the record's avatar, a save, the profile's picture, the marks move.
    std::vector<ProfileAvatarContent*> drawn = rows();
    calls.clear();
    // Cleared so that a true value afterwards can only come from the click; calls is emptied just
    // above for the same reason.
    dm->saveGame = false;
    drawn[4]->equip->getComponent<UiButton>()->click();
    EXPECT_EQ(dm->firebaseGameData.activeIcon, "Boing");
    EXPECT_TRUE(dm->saveGame);
    EXPECT_EQ(calls.sounds(), std::vector<std::string>{"EquipSound"});
    EXPECT_TRUE(drawn[4]->selected->activeSelf());
    EXPECT_FALSE(drawn[1]->selected->activeSelf());
    EXPECT_TRUE(drawn[1]->equip->getComponent<UiButton>()->interactable);
    UiImage* picture = Ui::find<UiImage>(hud->Menu("Profile Menu"), "profileAvatar");
    EXPECT_EQ(picture->spriteName, "Boing");
    EXPECT_NE(picture->sprite(), nullptr) << "the badge's picture from \"achievements\"";
    EXPECT_EQ(picture->sprite(), Ui::find<UiImage>(drawn[4]->gameObject(), "avatar")->sprite());
}

TEST_F(ProfileTest, TheOwnProfileShowsTheOwnEmailAndNeitherFriendControlsNorALastOnlineTime) {
    NEEDS_SERVER();
    const std::string me = become("ann");
    registered("ann@example.com", "ANN");
    // The score is cut off and not rounded: 812.9 has to show as "812", where rounding would give
    // "813". The value is set in memory with no save(), so the own profile must show the running
    // record.
    dm->firebaseGameData.totalDistance = 812.9f;
    dm->firebaseGameData.platform = "Windows";
    open("");
    EXPECT_EQ(hud->currentViewingProfile, me);
    EXPECT_EQ(controls(), "profileSignedElements summonAvatarButton");
    EXPECT_EQ(text("lastOnline"), "");
    EXPECT_EQ(text("profileEmail"), "ANN@EXAMPLE.COM");
    EXPECT_EQ(text("profileUsername"), "ANN");
    EXPECT_EQ(text("profileID"), me);
    EXPECT_EQ(text("profileScore"), "812");
    EXPECT_EQ(Ui::find<UiImage>(hud->Menu("Profile Menu"), "profileDevice")->spriteName, "Windows");
    EXPECT_FALSE(shown("profileCountry"));
    EXPECT_TRUE(shown("searchContainer"));
    EXPECT_FALSE(shown("profileLoading"));
}

TEST_F(ProfileTest, AnotherPlayersProfileShowsNoEmailTheirLastOnlineTimeAndTheRightButton) {
    NEEDS_SERVER();
    const std::string bob = become("bob");
    registered("bob@example.com", "BOB");
    // A fixed time that bob's save() puts on the server. Ann's clock is later set 7,200 seconds
    // past it, so the gap is exactly two hours however long the test takes.
    dm->firebaseSocialData.lastOnlineTimeStamp = 1'000'000;
    save();
    const std::string ann = become("ann");
    registered("ann@example.com", "ANN");
    fm->presentTimeStamp = 1'000'000 + 7'200;
    open(bob);
    EXPECT_EQ(hud->currentViewingProfile, bob);
    EXPECT_EQ(text("profileUsername"), "BOB");
    EXPECT_EQ(text("profileEmail"), "") << "another player's address is never shown";
    // Compares with the function's own result, so this line checks which time span is used; the
    // wording itself is checked in ProfileLastOnline.
    EXPECT_EQ(text("lastOnline"), HUD_Manager::ProfileTimeText(7'200, dm->localData.language));
    EXPECT_EQ(controls(), "friendContainer addFriend");
    // A request sent: the button to withdraw it, also when the profile is opened again.
    run(fm->AddFriend(bob));
    EXPECT_EQ(controls(), "friendContainer revokeFriend");
    hud->ProfileState(false);
    frames(30);
    open(bob);
    EXPECT_EQ(controls(), "friendContainer revokeFriend");
}

TEST_F(ProfileTest, AnAccountThatIsGoneShowsTheDefaultRecordUnderItsId) {
    NEEDS_SERVER();
    become("ann");
    registered("ann@example.com", "ANN");
    const std::string gone = "Zq0GoneAccount000000000001";
    dm->defaultData.totalDistance = 0;
    open(gone);
    EXPECT_EQ(hud->currentViewingProfile, gone);
    EXPECT_EQ(text("profileID"), gone);
    EXPECT_EQ(text("profileScore"), "0");
    EXPECT_EQ(text("profileEmail"), "");
    EXPECT_EQ(text("lastOnline"), "") << "no stored time, no claim about it";
    // A social record that is no record: the profile stays on its loading view.
    const std::string bob = become("bob");
    registered("bob@example.com", "BOB");
    // Puts a plain number where the social record should be an object, so the server does answer
    // but with nothing the profile can use.
    command("set users/" + bob + "/socialData 5");
    become("carl");
    // The two calls of open() without its waits, because the container is expected to stay hidden
    // and open() would fail on that.
    hud->ProfileState(true);
    hud->ProfileToLoad(bob);
    EXPECT_TRUE(frames([] { return Log::captured().find("did not come") != std::string::npos; }));
    // A few more frames after the log message, so that a view that switches late would be caught.
    frames(5);
    EXPECT_TRUE(shown("profileLoading"));
    EXPECT_FALSE(shown("profileContainer"));
}

TEST_F(ProfileTest, WhoMayAskForFriendshipOnAnotherProfile) {
    NEEDS_SERVER();
    const std::string star = become("star");
    registered("star@example.com", "STAR");
    const std::string guest = become("guest");
    dm->firebaseGameData.username = "";
    save();
    command("set serverData/vip '[\"Null\",\"" + star + "\"]'");
    // A guest sees that it cannot add anybody, whoever it looks at.
    become("viewer");
    // Loads the list of verified accounts that was just written, which has to happen before the
    // profile of star is opened.
    run(fm->GetVip());
    open(star);
    EXPECT_EQ(controls(), "cantAdd");
    // A registered player sees no controls on a verified account that is no friend yet, nor on
    // a guest's profile (marked as one).
    registered("viewer@example.com", "VIEWER");
    open(star);
    EXPECT_EQ(controls(), "");
    open(guest);
    EXPECT_EQ(controls(), "anonymousProfile");
    EXPECT_EQ(text("profileUsername"),
              "*" + TranslateManager::GetString("account_anonymous") + "*");
}

TEST_F(ProfileTest, ASearchedNameWithOddCharactersReachesTheServerIntactAndNoMatchSaysSo) {
    NEEDS_SERVER();
    // Within the search field's 20 characters.
    const std::string odd = "o'h&\"s\"/ü?#%2+=x";
    const std::string bob = become("bob");
    registered("bob@example.com", FirebaseManager::Upper(odd));
    // The name a query that left '+' unencoded would find (it reads as a space).
    become("carl");
    registered("carl@example.com", "O'H&\"S\"/ü?#%2 =X");
    become("ann");
    registered("ann@example.com", "ANN");  // a guest's friends menu has no search
    // Typed into the profile's search, as the player does.
    open("");
    Ui::find<UiInputField>(hud->Menu("Profile Menu"), "profileSearchField")->setText(odd);
    part("Profile Menu", "profileSearchButton")->getComponent<UiButton>()->click();
    // The own profile is on screen already, so as in open() it has to disappear before the found
    // one can be waited for.
    ASSERT_TRUE(frames([&] { return !shown("profileContainer"); }));
    ASSERT_TRUE(frames([&] { return shown("profileContainer"); }));
    EXPECT_EQ(hud->currentViewingProfile, bob);
    EXPECT_EQ(text("profileUsername"), FirebaseManager::Upper(odd));

    // No such player, searched from the friends menu: a second of loading, then the message.
    hud->ProfileState(false);
    hud->FriendsState(true);
    ASSERT_TRUE(frames([&] { return shown("friendsSearchContainer", "Friends Menu"); }));
    Ui::find<UiInputField>(hud->Menu("Friends Menu"), "friendsSearchField")->setText("nobody");
    part("Friends Menu", "friendsSearchButton")->getComponent<UiButton>()->click();
    EXPECT_TRUE(hud->IsOpen("Profile Menu"));
    ASSERT_TRUE(frames([&] { return shown("profileLoading"); }));
    EXPECT_FALSE(shown("profileContainer"));
    // The two counts bracket the pause: after 40 frames the message must still be missing, after
    // 70 it must be there. If the pause changes, both numbers have to be looked at again.
    frames(40);
    EXPECT_FALSE(shown("nullUser")) << "not before the pause";
    frames(30);
    EXPECT_TRUE(shown("nullUser"));
    EXPECT_FALSE(shown("profileLoading"));
}

TEST(ProfileSearchQuery, TheTypedNameIsAJsonTextUrlEncoded) {
    const std::string name = "A&B=\"C\"/ü #%";
    const std::string query = DatabaseQuery(DatabasePath().child("users"))
                                  .orderByChild("gameData/username")
                                  .equalTo(RestJson(name))
                                  .parameters();
    // 9 is the length of "&equalTo=". The value is taken up to the end of the query, so the test
    // relies on equalTo being the last parameter.
    const std::string value = query.substr(query.find("&equalTo=") + 9);
    for (char raw : std::string("&=\"/ #"))
        EXPECT_EQ(value.find(raw), std::string::npos) << raw;
    EXPECT_EQ(value, HttpClient::encode(RestJson(name).dump()));
    // A broken UTF-8 name finds nobody and does not stop the program.
    Log::setQuiet(true);
    Engine engine;
    engine.scenes().createScene("Test");
    auto* hud = GameObject::create("HUD")->addComponent<HUD_Manager>();
    // The bytes 0xFF and 0xFE cannot occur in valid UTF-8. The search has to end by itself within
    // the 90 frames below and throw nothing on the way.
    auto search = hud->startRoutine(hud->FindUserByUsername(std::string("\xff\xfe", 2)));
    for (int i = 0; i < 90 && search.running(); ++i)
        engine.frame();
    EXPECT_FALSE(search.running());
}

// The last-online text in the languages' own words.
TEST(ProfileLastOnline, TheWordingTableInEnglishSpanishAndALanguageWithoutOne) {
    Log::setQuiet(true);
    Engine engine;
    engine.scenes().createScene("Test");
    auto* tm = GameObject::create("TranslateManager")->addComponent<TranslateManager>();
    if (!tm->HasLanguage("English") || !tm->HasLanguage("Spanish"))
        GTEST_SKIP() << "the language files are not built";
    struct Case {
        double seconds;
        const char* english;
        const char* spanish;
    };
    // The cases sit at the edges. Under a minute still reads as 1 minute, and parts are cut off:
    // 150 seconds are 2 minutes, 7,199 are 1 hour. Exactly 86,400 seconds are still 24 hours, and
    // days begin one second later. The last case is 365 days of 86,400 seconds plus one.
    const Case cases[] = {
        {30, "1 minute ago", "hace 1 minuto"},    {90, "1 minute ago", "hace 1 minuto"},
        {150, "2 minutes ago", "hace 2 minutos"}, {7'199, "1 hour ago", "hace 1 hora"},
        {7'200, "2 hours ago", "hace 2 horas"},   {86'400, "24 hours ago", "hace 24 horas"},
        {86'401, "1 day ago", "hace 1 día"},      {3 * 86'400.0 + 10, "3 days ago", "hace 3 días"},
        {31'536'001, "1 year ago", "hace 1 año"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        // The language is set in two places: the prefix comes from the manager's current language,
        // the time wording from the argument. The French case at the end tells them apart, with an
        // English prefix and no wording.
        tm->SetLanguage("English");
        EXPECT_EQ(HUD_Manager::ProfileTimeText(c.seconds, "English"),
                  std::string("Last online: ") + c.english);
        tm->SetLanguage("Spanish");
        EXPECT_EQ(HUD_Manager::ProfileTimeText(c.seconds, "Spanish"),
                  std::string("Última conexión: ") + c.spanish);
    }
    // A language without a wording keeps the prefix alone.
    tm->SetLanguage("English");
    EXPECT_EQ(HUD_Manager::ProfileTimeText(7'200, "French"), "Last online: ");
}

}  // namespace

namespace {

// The profile screens for a look by eye, in both languages: the own profile, another player's
// and the avatar chooser. TOBRIN_PROFILE_SHOTS names the folder.
TEST(ProfilePictures, WritesTheProfileScreens) {
    const char* out = std::getenv("TOBRIN_PROFILE_SHOTS");
    if (!out)
        GTEST_SKIP() << "set TOBRIN_PROFILE_SHOTS to write the pictures";
    const fs::path data = freshTestFolder("tobrin-profile-shots");
    for (const char* language : {"English", "Spanish"})
        for (int width : {1280, 960}) {
            // Each language and width gets a new stage, so the scene, the managers and the menus
            // below are built again for each of the four rounds.
            tobrin::test_support::PictureStage stage("Tobrin profile", width, 720);
            if (!stage.ok())
                GTEST_SKIP() << "no window";
            // The menus come from the first bundle and the badge pictures from the second.
            ASSERT_TRUE(stage.open({"menu", "achievements"}));
            Paths::setDataFolder(data.string());
            auto* tm = GameObject::create("TranslateManager")->addComponent<TranslateManager>();
            tm->SetLanguage(language);
            GameObject::create("SoundManager")->addComponent<SoundManager>();
            auto* achievements =
                GameObject::create("AchievementsManager")->addComponent<AchievementsManager>();
            achievements->achievementsList = {{"Boing"},      {"Bouncer"},    {"Eat This"},
                                              {"Extinction"}, {"Coffin Joe"}, {"Canine Fury"}};
            for (size_t i = 0; i < achievements->achievementsList.size(); ++i)
                achievements->achievementsList[i].orderInMenu = static_cast<int32_t>(i);
            auto* store = GameObject::create("StoreManager")->addComponent<StoreManager>();
            store->avatarPages.resize(2);
            store->avatarPages[0].iconCostList.resize(8);
            store->avatarPages[1].iconCostList.resize(6);
            GameObject::create("FirebaseManager")->addComponent<FirebaseManager>();
            GameObject* go = GameObject::create("DataManager");
            go->setActive(false);
            auto* dm = go->addComponent<DataManager>();
            go->setActive(true);
            dm->localData.language = language;
            UserData& me = dm->firebaseGameData;
            me.username = "TOBRINFAN";
            me.email = "FAN@EXAMPLE.COM";
            me.totalDistance = 4821.6f;
            me.platform = "Windows";
            me.iconList = {"Avatar_Tobrin", "Avatar_Cat", "Avatar_Owl"};
            me.activeIcon = "Bouncer";
            // Claimed are Boing, Bouncer and Extinction, so the worn Bouncer is among the
            // chooser's rows. With three owned avatars that makes 6 of 20, the total being 8 + 6
            // store avatars and 6 achievements.
            me.achievements = {-1, -1, 2, -1, 0, 0};
            me.stats.gamesPlayed = 57;
            me.stats.timesJumped = 1843;
            me.stats.totalDistance = 28410;
            me.stats.coinsPicked = 3920;
            auto* hud = GameObject::create("HUD & Menu Manager")->addComponent<HUD_Manager>();
            for (const char* m : kMenus)
                hud->CreateMenu(m, "menu");
            // For example "own-profile-English-16x9.png" for 1280 by 720; 960 by 720 is 4 to 3.
            // Without language and shape in the name, the rounds would overwrite each other's
            // pictures.
            const std::string suffix =
                std::string("-") + language + (width == 1280 ? "-16x9" : "-4x3") + ".png";
            auto shoot = [&](const std::string& name) {
                EXPECT_TRUE(stage.shoot(std::string(out) + "/" + name + suffix, 90)) << name;
            };
            hud->ProfileState(true);
            hud->ProfileToLoad("");
            stage.engine->run(40);
            // As a registered player sees it (nobody is signed in here).
            hud->Element("Profile Menu", "profileAnonymousElements")->setActive(false);
            hud->Element("Profile Menu", "profileSignedElements")->setActive(true);
            shoot("own-profile");
            hud->startRoutine(hud->LoadProfileAvatar());
            shoot("avatar-chooser");
            // Closes the chooser so that it does not cover the next picture.
            hud->MiniPanelState(false);
            // Another player, as a registered player who is no friend yet sees him (two hours
            // after he last played).
            HUD_Manager::LeaderboardRow row;
            row.id = "k3Jd9aQ2mP";
            row.username = "ZOMBIEHUNTER";
            row.avatar = "Extinction";
            row.score = "9120";
            // No server is set here, so the row supplies the name, avatar and score for the id
            // that ProfileToLoad gets next.
            hud->leaderboardRows = {row};
            hud->ProfileToLoad(row.id);
            stage.engine->run(40);
            hud->Element("Profile Menu", "cantAdd")->setActive(false);
            hud->Element("Profile Menu", "friendContainer")->setActive(true);
            hud->SocialButtonState(false, false);
            // 7,250 seconds are two hours and 50 seconds, which reads as 2 hours.
            hud->DisplayProfileTimeText(7'250);
            shoot("other-profile");
        }
    fs::remove_all(data);
}

}  // namespace
