#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "services/FirebaseManager.h"

namespace tobrin {

class MenuPanel;
class ProfileAvatarContent;

// The menu manager: creates every screen from its content bundle under its own object, opens
// and closes them, and keeps on screen what the run tells it through its
// operations (counters, button states, the control layout, the revive countdown, the game-over
// totals). Its values are read through the getters; only its operations change them.
class HUD_Manager : public platform::Component {
public:
    PLATFORM_COMPONENT(HUD_Manager, platform::Component)

    static inline platform::Ref<HUD_Manager> instance;

    // Seconds of real time of the looks.
    static constexpr float kHitFlashSeconds = 0.3f;
    static constexpr float kPerfectSeconds = 1.2f;
    static constexpr float kSignFadeRate = 4;  // banner opacity per second

    // The component types of the run's screens, for their templates.
    static void registerTypes();

    void awake() override;
    void lateUpdate() override;
    void onDestroy() override;

    // Menus.
    // Creates the template `menu` of bundle `bundle` under this object, named `menu`, in the
    // state last set for it (closed when none). A second copy under the same name is made
    // beside the first; lookups and DestroyMenu take the first.
    void CreateMenu(const std::string& menu, const std::string& bundle);
    // Destroys the first copy of `menu`; nothing when there is none.
    void DestroyMenu(const std::string& menu);
    // The common open and close rule on the menu's panel, without the rules of its state
    // operation (MenuState applies those).
    void SetState(const std::string& menu, bool open);
    // The menu's flag (its first panel's); for a menu not created, the state last set.
    bool IsOpen(const std::string& menu) const;
    // The menu's object, or nullptr when it was not created (or its template is missing).
    platform::GameObject* Menu(const std::string& menu) const;
    // An element of a menu by object name, or nullptr.
    platform::GameObject* Element(const std::string& menu, const std::string& name) const;

    // Counters of the game HUD: the distance in four digits, the coins and gems in three.
    void ShowDistance(int32_t meters);
    void ShowCoins(int32_t coins);
    void ShowGems(int32_t gems);
    void EnablePauseButton(bool on) { pauseButtonInteractable = on; }
    // The restart and main-menu buttons of the pause and game-over menus.
    void EnableRestartButtons(bool on) { restartButtonsInteractable = on; }
    // The in-game Play button (its overlay and the button): shown after a resume or a restart
    // until the player presses it; showing it hides the revive-video container.
    void ShowPlayButton(bool shown) {
        playButtonContainerShown = shown;
        playButtonInteractable = shown;
        if (shown)
            reviveVideoContainerShown = false;
    }
    void ShowPlayButtonContainer(bool shown) { playButtonContainerShown = shown; }
    void ShowReviveVideoContainer(bool shown) { reviveVideoContainerShown = shown; }
    // The runner holds a jump: the "Hold" look of the jump buttons, shown at the next refresh.
    void JumpButtonsHeld(bool held) { jumpHold = held; }
    // The power-up cinematic's picture ("Cinetic").
    void ShowCinematic(bool on) { hudBools["Cinetic"] = on; }

    // Game HUD looks: "Hit" flashes the dash buttons, "ShowPerfect" the perfect banner; every
    // trigger is also kept in `hudTriggers`.
    void SetHudTrigger(const std::string& trigger);
    // Shows the layout of `type` (0 small, 1 big) with the dash buttons on the right for side
    // 1 and on the left for side 0. Other values change nothing.
    void ShowControls(int32_t type, int32_t side);
    void SetJumpHold(bool hold);
    // Whether "Hold" is set on the jump button shown now (the value asked for without a HUD).
    bool JumpHold() const;
    void DashHit() { SetHudTrigger("Hit"); }
    // The white flash of a revive or a power-up's cinematic.
    void ReviveFlash() {
        ++reviveFlashes;
        SetHudTrigger("ReviveFlash");
    }
    void ShowPerfect() { SetHudTrigger("ShowPerfect"); }
    // Zone banner: its text (a translation key) and its "Sign" state.
    void SetZoneBanner(const std::string& key) { zoneText = key; }
    void SetSign(bool on) { hudBools["Sign"] = on; }
    // A zone begins (or a run cannot): the banner shows `text` and its "Sign" state is on.
    void ShowZoneBanner(const std::string& text) {
        SetSign(true);
        SetZoneBanner(text);
    }

    // Revive menu.
    void ShowReviveVideoOffer(bool shown) { reviveVideoOffer = shown; }
    void ShowReviveDevButton(bool shown) { reviveDevButton = shown; }
    void ShowReviveCountdown(bool shown) { reviveCountdownShown = shown; }
    void SetReviveCountdown(float fill) { reviveCountdownFill = fill; }

    // Game-over menu: the totals in four-digit form, the seed line ("seed: N", the word
    // translated), and the record panel with its effects or the normal panel.
    void ShowGameOver(int32_t gems, int32_t coins, int32_t distance, int32_t seed, bool record);
    // The end of a run in two steps: the totals and the seed line first, the panel once the
    // record is known. Shown at the next refresh.
    void ShowGameOverTotals(int32_t gems, int32_t coins, int32_t distance, int32_t seed);
    void ShowRecordPanel(bool record) { recordPanel = record; }
    void SetSeedLine(int32_t seed) { seedLine = SeedLine(seed); }
    static std::string SeedLine(int32_t seed);
    void PlayRecordParticles();

    // What the screens show (read by the run and by tests).
    const std::set<std::string>& CreatedMenus() const { return createdMenus; }
    const std::vector<std::string>& HudTriggers() const { return hudTriggers; }
    const std::string& DistanceText() const { return distanceText; }
    const std::string& CoinText() const { return coinText; }
    const std::string& GemText() const { return gemText; }
    bool PauseButtonInteractable() const { return pauseButtonInteractable; }
    bool PlayButtonContainerShown() const { return playButtonContainerShown; }
    bool PlayButtonInteractable() const { return playButtonInteractable; }
    bool ReviveVideoContainerShown() const { return reviveVideoContainerShown; }
    bool RestartButtonsInteractable() const { return restartButtonsInteractable; }
    int32_t ControlsType() const { return controlsType; }
    int32_t ControlsSide() const { return controlsSide; }
    // An animation bool of the game HUD ("Sign", "Cinetic"); false when never set.
    bool HudBool(const std::string& name) const {
        auto it = hudBools.find(name);
        return it != hudBools.end() && it->second;
    }
    const std::string& ZoneText() const { return zoneText; }
    bool ReviveVideoOffer() const { return reviveVideoOffer; }
    bool ReviveDevButton() const { return reviveDevButton; }
    bool ReviveCountdownShown() const { return reviveCountdownShown; }
    float ReviveCountdownFill() const { return reviveCountdownFill; }
    const std::string& GameOverGems() const { return gameOverGems; }
    const std::string& GameOverCoins() const { return gameOverCoins; }
    const std::string& GameOverDistance() const { return gameOverDistance; }
    const std::string& SeedLineText() const { return seedLine; }
    bool RecordPanel() const { return recordPanel; }
    // Power-ups: the buff bar that holds their icons and the picture of the activation
    // cinematic (both in the game HUD; nullptr before it is created).
    platform::GameObject* BuffContainer() const { return buffContainer.get(); }
    platform::GameObject* PetImage() const { return petImage.get(); }
    int32_t ReviveFlashes() const { return reviveFlashes; }

    // Achievements menu (made with the main menus): opening fills its rows once the badges'
    // bundle is there; closing refreshes the hub's marker. The hub takes the opposite state.
    void AchievementsState(bool state);
    platform::Routine LoadAchievements(bool state);
    platform::Routine LoadAchievementsMenu();
    platform::Routine AchievementsToTop();
    static constexpr float kAchievementRowHeight = 120;

    // Daily reward menu (made with the main menus): the manager's passes repeat while it is
    // open. Once it reads closed, the hub opens when there is one.
    void DailyRewardState(bool state);
    bool dailyRewardState = false;
    // A duration as the timers show it: "00 : 59", "01 : 02 : 05", "11 : 06 : 40".
    static std::string ConvertToTime(double totalTime);
    // Store menu (HUD_Manager.Store.cpp): after the open or close, the store's frame shows its
    // first section (or is emptied) 0.4 s of real time later.
    platform::Routine LoadStore(bool state);

    // ---- Leaderboard and friends menus ----
    using Leaderboard = FirebaseManager::Leaderboard;
    Leaderboard currentLeaderboard = Leaderboard::Normal_Global;
    bool canLoad = false;              // the list was scrolled up: pulling past the end loads
    float leaderboardIndexValue = 1;   // the scroll bar's share of one row
    float leaderboardScrollValue = 1;  // the scroll bar (1 the top, 0 the bottom)
    // Row background pictures (authored).
    std::string leaderboardPlayerLight = "Leaderboard Light";
    std::string leaderboardPlayerDark = "Leaderboard Dark";
    std::string leaderboardPlayerLightYou = "Leaderboard Light You";
    std::string leaderboardPlayerDarkYou = "Leaderboard Dark You";
    std::string currentViewingProfile;  // the user id of the profile on screen
    // One row of the leaderboard menu as it is shown.
    struct LeaderboardRow {
        std::string id;
        std::string username;  // as shown ("*" + the anonymous text + "*" for no name)
        bool vip = false;      // also the verified badge
        platform::Color usernameColor, usernameShadowColor;
        std::string avatarBundle, avatar;  // the picture and its bundle
        std::string panel;                 // the background picture
        std::string score;                 // a whole number
        std::string rank;
        std::string trophy;  // "Trophy 1" ... "Trophy 3" of "menu", empty: none
        bool you = false;
    };
    std::vector<LeaderboardRow> leaderboardRows;  // top row first
    bool morePlayersShown = false;                // the marker under the lowest row
    bool leaderboardLoadingShown = false;
    bool leaderboardContainerInteractable = true;
    float leaderboardContainerAlpha = 1;
    // The menu's leaderboard buttons: interactable, by leaderboard.
    std::map<Leaderboard, bool> leaderboardButtons;

    // Remembers the leaderboard (a reset starts again from the top) and loads it.
    void CallGetLeaderboard(bool reset, Leaderboard leaderboard);
    platform::Routine LoadLeaderboard(bool reset, Leaderboard leaderboard);
    // Rebuilds the rows from the backend manager's loaded rows.
    void UpdateLeaderboardMenu(bool top);
    void UpdateLeaderboardButtons();
    // Once per frame while the menu is open: pulling past the bottom loads the next page.
    void LeaderboardControl();
    platform::Routine LeaderboardToTop();
    // A score text as a whole number: the part before a decimal comma, rounded down.
    static std::string WholeScore(const std::string& text);

    // Friends menu: a row per pending request, then per friend, filled from each player's game
    // record; the list shows once every row's record has arrived (or failed, leaving it blank).
    struct FriendRow {
        std::string id;
        bool isFriend = false;  // false: a request waiting for accept or deny
        std::string panel;      // leaderboardPlayerLight / leaderboardPlayerDark, alternating
        std::string avatarBundle, avatar;
        std::string username;
        std::string score;  // four digits
        bool ready = false;
    };
    std::vector<FriendRow> friendRows;
    bool friendsScrollShown = false;
    bool friendsLoadingShown = false;
    bool friendsAnonymousShown = false;  // the message for anonymous accounts
    bool friendsSearchShown = false;
    platform::Routine LoadFriendsList();
    void ClearFriendList() { friendRows.clear(); }
    // After a friendship changed: the list again (the main menu's friends warning later).
    void Call_FriendUpdate() { startRoutine(FriendUpdate()); }
    platform::Routine FriendUpdate();

    // The menus' objects, built from the row state above: rows are reused from one build to
    // the next and rebuilt only when the state changed (each draw is also called every frame).
    int leaderboardRowsRevision = 0;  // raised by every UpdateLeaderboardMenu
    int friendRowsRevision = 0;       // raised when the friends list was filled
    void DrawLeaderboardMenu(class LeaderboardView& view);
    void DrawFriendsMenu(class FriendsListView& view);
    // One frame after a build: every row back at the place the layout gives it.
    platform::Routine FixLb();

    // Profile screen: an empty id is the signed-in player. Shows that player's game record (the
    // own one from memory, another's from the backend, else from the leaderboard row that opened
    // it); another player's e-mail address is never shown.
    void ProfileToLoad(const std::string& id);
    platform::Routine LoadProfile(std::string id);
    // The user-name search of the profile and friends menus (the name in upper case).
    platform::Routine FindUserByUsername(std::string username);
    platform::Routine NullUser();
    // Which friendship button shows on the profile.
    void SocialButtonState(bool friends, bool pending);
    // "Last online: 2 hours ago" for `totalTime` seconds since the other player was online, in
    // `language` ("English" and "Spanish" have a wording; others show only the prefix).
    static std::string ProfileTimeText(double totalTime, const std::string& language);
    // Writes it into the profile's lastOnline text, in the language chosen on this device.
    void DisplayProfileTimeText(double totalTime);
    // The avatar chooser of the own profile (in the mini panel): a row per owned store avatar,
    // then per claimed achievement badge, and the share of all there are.
    platform::Routine LoadProfileAvatar();
    static constexpr float kAvatarRowSize = 104;  // the chooser's grid cell
    static constexpr int kAvatarsPerLine = 6;
    static constexpr float kAvatarGridMargin = 28;  // (the chooser's width - 6 cells) / 2
    static constexpr const char* kAvatarRowTemplate = "Profile Avatar Row";  // of "menu"
    // Seconds of real time the profile and the chooser show their loading view first.
    static constexpr float kProfileLoadPause = 0.4f;
    static constexpr float kAvatarChooserPause = 0.5f;
    float avatarFill = 0;           // the chooser's unlocked share (its slider's fill)
    bool viewingAnonymous = false;  // the profile on screen is an anonymous account's
    platform::Ref<ProfileAvatarContent> equipped;  // the chooser's marked row
    // ---- end of leaderboard and friends menus ----

    // ---- Menu manager (HUD_Manager.Menus.cpp) ----
    // The state operations (true opens). Each follows the common rule: opening activates the
    // menu's container (the parent of its panel), closing deactivates it a quarter second of
    // real time later; the panel's flag ("Open", or "State") takes `state`.
    void MainMenuPanelState(bool state);
    void MainMenuFadeState(bool state);
    void GameHudState(bool state);
    void PauseState(bool state);
    void RevivePlayerState(bool state);
    void GameOverState(bool state);
    void SimpleShopMenuState(bool state);
    void OptionsState(bool state);
    void CreditsState(bool state);
    void StoreState(bool state);
    void LeaderboardState(bool state);
    void ProfileState(bool state);
    void FriendsState(bool state);
    void MiniPanelState(bool state);
    void UnlockPanelState(bool state);
    void OWOPanelState(bool state);
    void OWOMiniPanelState(bool state);
    // The state operation of a menu by its object name (tools, tests, screenshots); false
    // when no menu has that name.
    bool MenuState(const std::string& menu, bool state);
    // The twelve main-menu menus, and the five run menus, created (true) or destroyed.
    void CompleteMainMenuState(bool active);
    void CompleteGameState(bool active);
    // The first build of the menus when the game scene starts.
    platform::Routine StartMenu();
    // The main menus' starting states: the hub and the top bar open, every other screen closed
    // and hidden at once (the first build, and the return from a run).
    void MainMenuStartStates();
    // Waits a quarter second of real time, then hides `obj` if it still exists and none of the
    // panels it holds has been opened again meanwhile.
    platform::Routine DeactivateObjDelay(platform::Ref<platform::GameObject> obj);
    static constexpr float kDeactivateDelay = 0.25f;
    // A translated message (its key `code`) shown on `text` for three seconds.
    platform::Routine TextError(platform::Ref<platform::GameObject> text, std::string code);
    static constexpr float kTextErrorSeconds = 3;
    bool simpleShopOpen = false;
    // The menus' panels by menu, with their flags, in the order of the menus' table; a menu
    // not in the table has one panel: its root.
    struct PanelInfo {
        const char* panel;
        bool stateFlag;  // "State" (fade only) instead of "Open"
    };
    static std::vector<PanelInfo> PanelsOf(const std::string& menu);
    // The bundle a menu's template lives in ("menu", "scene" or "game"); empty when unknown.
    static std::string BundleOf(const std::string& menu);
    // A panel's object, and the container that opening shows (its parent, or the menu's root
    // when the template has no such panel); nullptr when the menu was not created.
    platform::GameObject* Panel(const std::string& menu, const std::string& panel) const;
    platform::GameObject* Container(const std::string& menu, const std::string& panel) const;
    // A panel's flag (false when the menu or the panel is missing).
    bool PanelOpen(const std::string& menu, const std::string& panel) const;
    // ---- end of menu manager ----

    // ---- Language (HUD_Manager.Language.cpp) ----
    void SwapLanguage();
    void UpdateLanguageButton();
    // ---- end of language ----

    // ---- Options screen (HUD_Manager.Options.cpp) ----
    void SwapInput();
    void UpdateInputButton();
    platform::Routine Cutscene();
    // ---- end of options screen ----

    // Writes the values onto the screens now (done after every frame's steps).
    void Refresh();

private:
    friend struct HUD_ManagerTestPeer;  // tests that set up a value no operation writes

    std::set<std::string> createdMenus;
    std::map<std::string, bool> menuStates;  // open or closed, by menu name
    std::vector<std::string> hudTriggers;    // animation triggers set on the game HUD
    std::string distanceText = "0000";
    std::string coinText = "000";
    std::string gemText = "000";
    bool pauseButtonInteractable = false;
    bool playButtonContainerShown = false;
    bool playButtonInteractable = false;
    bool reviveVideoContainerShown = false;
    bool restartButtonsInteractable = true;
    bool jumpHold = false;     // the "Hold" look of the shown jump buttons
    int32_t controlsType = 0;  // the layout shown: 0 small buttons, 1 big buttons
    int32_t controlsSide = 0;  // the runner's side value: 1 shows the dash-right containers
    std::map<std::string, bool> hudBools;  // animation bools of the game HUD ("Sign")
    std::string zoneText;                  // the zone banner's text (a translation key)
    // Revive menu.
    bool reviveVideoOffer = false;
    bool reviveDevButton = false;
    bool reviveCountdownShown = false;
    float reviveCountdownFill = 1;
    // Game-over menu: the three totals in four-digit form, the seed line, which panel.
    std::string gameOverGems, gameOverCoins, gameOverDistance, seedLine;
    bool recordPanel = false;
    // Power-ups: the buff bar that holds their icons and the picture of the activation
    // cinematic, shown while the HUD flag "Cinetic" is on (both in the game HUD).
    platform::Ref<platform::GameObject> buffContainer;
    platform::Ref<platform::GameObject> petImage;
    int32_t reviveFlashes = 0;

    struct PanelObjects {
        std::string name;
        platform::Ref<platform::GameObject> panel;
        platform::Ref<platform::GameObject> container;
        platform::Ref<MenuPanel> look;
    };
    struct MenuObjects {
        std::string name;
        platform::Ref<platform::GameObject> root;
        std::map<std::string, platform::Ref<platform::GameObject>> parts;  // first of each name
        // The elements the refresh writes, looked up once when the menu is made (see kSlots in
        // the source): the refresh runs every frame, a name lookup each time cost more than it.
        std::vector<platform::Ref<platform::GameObject>> slots;
        std::vector<PanelObjects> panels;  // the first is the menu's own
    };
    // The common rule on one panel of a menu; the flag is remembered for the menu's next copy.
    void applyRule(const std::string& menu, const std::string& panel, bool state);
    void panelOpened(const std::string& menu);
    bool IsOpenKey(const std::string& key) const;
    static std::string stateKey(const std::string& menu, const std::string& panel);
    void preparePanels(MenuObjects& m);
    // Makes every hub button (under "mainMenuButtons") interactable or not; offline the social
    // buttons stay off.
    void hubButtonsInteractable(bool on);
    // The hub takes `open` when it exists and reads otherwise (the full-screen menus).
    void hubTakes(bool open);
    void refreshHud(MenuObjects& m);
    void refreshPause(MenuObjects& m);
    void refreshRevive(MenuObjects& m);
    void refreshGameOver(MenuObjects& m);
    MenuObjects* menu(const std::string& name);
    const MenuObjects* menu(const std::string& name) const;

    std::vector<MenuObjects> menus_;  // every copy, in creation order
    // Bumped by every open and close of a container: a delayed hide applies only when it
    // carries the newest number.
    std::map<const platform::GameObject*, uint64_t> hideTickets_;
    float hitLeft_ = 0;
    float perfectLeft_ = 0;
    float signAlpha_ = 0;
    bool recordEffectsPlayed_ = false;
};

}  // namespace tobrin
