#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace tobrin {

// The handlers of a run screen's buttons (one component on each menu's root): every button
// names one of these operations, which pass the press on to the run and the runner. When a
// menu is created its component registers under the menu's name.
class HUDButtons : public platform::Component {
public:
    PLATFORM_COMPONENT(HUDButtons, platform::Component)

    // Gems paid for a revive: the store's price, or its default without a store.
    static int32_t ResurrectionGemCost();

    // The menu registry: each menu's component, by menu (set when the menu is created; a
    // destroyed menu's Ref reads null).
    static inline platform::Ref<HUDButtons> gameHudInstance;
    static inline platform::Ref<HUDButtons> pauseMenuInstance;
    static inline platform::Ref<HUDButtons> reviveMenuInstance;
    static inline platform::Ref<HUDButtons> gameOverMenuInstance;
    static inline platform::Ref<HUDButtons> mainMenuPanelInstance;
    static inline platform::Ref<HUDButtons> mainMenuFadeInstance;
    static inline platform::Ref<HUDButtons> optionsMenuInstance;
    static inline platform::Ref<HUDButtons> creditsInstance;
    static inline platform::Ref<HUDButtons> storeMenuInstance;
    static inline platform::Ref<HUDButtons> leaderboardMenuInstance;
    static inline platform::Ref<HUDButtons> achievementsMenuInstance;
    static inline platform::Ref<HUDButtons> profileMenuInstance;
    static inline platform::Ref<HUDButtons> miniPanelInstance;
    static inline platform::Ref<HUDButtons> friendsMenuInstance;
    static inline platform::Ref<HUDButtons> owoMenuInstance;
    static inline platform::Ref<HUDButtons> unlockPanelInstance;

    void awake() override;
    void start() override;

    // ---- Registration (HUDButtons.cpp) ----
    // A menu registers under its object name; a created copy may carry the engine's suffix
    // "(Clone)", which this drops.
    static std::string MenuName(const std::string& objectName);
    // Whether this component is the menu `menu` (with or without the suffix).
    bool IsMenu(const char* menu) const;
    // Each group's registerX runs when the component wakes, right after the registry took it:
    // the menu's whole tree exists then (its components loaded, not awake yet). Work that needs
    // the tree awake goes through whenStarted: it runs at this component's start (the frame
    // after the menu was made, or its first opening when it was made closed).
    void whenStarted(std::function<void()> fill) { startFills_.push_back(std::move(fill)); }
    // ---- end of registration ----

    // Game HUD.
    void Game_PauseButton();
    void Game_DashButton();
    void Game_JumpButtonDown();
    void Game_JumpButton_Up();
    void Game_PlayStart();
    void Game_AdvertRevive();
    // Pause menu.
    void PauseMenu_ExitButton();
    void PauseMenu_RestartButton();
    void PauseMenu_MainMenuButton();
    // Game-over menu.
    void GameOverMenu_RestartButton();
    void GameOverMenu_MainMenuButton();
    // Revive menu.
    void ReviveMenu_ExitButton();
    void ReviveMenu_WatchVideo();
    void ReviveMenu_GemsRevive();
    void ReviveMenu_FreeRevive();

    // Achievements menu.
    void AchievementsMenu_Close();
    // Main menu: the marker "achievementsWarning" shows while an achievement waits to be
    // claimed. Refreshed when the menu is created and when an achievement completes.
    void AchievementWarningCheck();

    // Daily reward menu (HUDButtons.DailyReward.cpp). The main menu's button starts a refresh
    // pass and opens the menu; the claim button claims; the exit closes it.
    static inline platform::Ref<HUDButtons> dailyRewardMenuInstance;
    void MainMenu_DailyReward();
    void DailyRewardMenu_ClaimButton();
    void DailyRewardMenu_ExitButton();
    // The same, for callers without a menu of their own (the keyboard stand-in).
    static void OpenDailyReward();
    static void CloseDailyReward();

    // Recorded input is being replayed: the run buttons are ignored.
    static bool ReplayingInput();

    // Store and simple shop (HUDButtons.Store.cpp).
    static inline platform::Ref<HUDButtons> simpleShopMenuInstance;
    // The sections' buy buttons, the confirmation, the hat error, the unlock panel.
    void StoreMenu_SkinSection_BuyGold();
    void StoreMenu_SkinSection_BuyGems();
    void StoreMenu_SkinSection_BuyFree();
    void StoreMenu_HatSection_BuyGold();
    void StoreMenu_HatSection_BuyGems();
    void StoreMenu_HatSection_BuyFree();
    void StoreMenu_FriendSection_BuyGold();
    void StoreMenu_FriendSection_BuyGems();
    void StoreMenu_FriendSection_BuyFree();
    void MiniPanel_Buy_Gold();
    void MiniPanel_Buy_Gems();
    void MiniPanel_Buy_Close();
    void StoreMenu_CloseBuyPanels();
    void MiniPanel_Close_HatError();
    void UnlockPanel_ExitButton();
    // The gold packs (the store's currency section and the simple shop) and the exit.
    void StoreMenu_BuyGold(int32_t index);
    void StoreMenu_ExitButton();

    // ---- Main menu hub and top bar (HUDButtons.MainMenu.cpp) ----
    // Play: a normal run. The weekly button first restarts the block generator on the weekly
    // seed. Both close the game-mode chooser.
    void MainMenu_PlayButton();
    void MainMenu_PlayWeeklyRunButton();
    // Opens or closes the game-mode chooser (messages "MainMenu_GameModeState1" and "...0"); a
    // normal run starts at once when the tutorial is asked for or weekly runs are off.
    void MainMenu_GameModeState(bool state);
    void MainMenu_ShopButton();
    void MainMenu_AchievementsButton();
    void MainMenu_LeaderboardButton();
    void MainMenu_CreditsButton();
    void MainMenu_OptionsButton();
    void MainMenu_ProfileButton();
    void MainMenu_FriendsButton();
    // The top bar's game-mode chooser is shown.
    static bool GameModeChooserOpen();
    // ---- end of main menu ----

    // ---- Options, credits and the vest's menu (HUDButtons.Options.cpp) ----
    // Options screen: the toggles store their setting and save the device settings.
    void OptionsMenu_SFXToggle(bool state);
    void OptionsMenu_MusicToggle(bool state);
    void OptionsMenu_VoiceToggle(bool state);
    void OptionsMenu_PlayTutorialToggle(bool state);
    void OptionsMenu_PostProcessingToggle(bool state);
    void OptionsMenu_LanguageButton();
    void OptionsMenu_ControlsButton();
    void OptionsMenu_ControlsSetButton(int32_t index);
    // The side buttons: the one of the side in use is disabled (stored index 1: the dash on the
    // left, 0: on the right).
    void OptionsMenu_SideButtons(int32_t index);
    // A new graphics quality: the change runs behind the scene fade (QualitySet).
    void OptionsMenu_QualitySetButton(int32_t index);
    void OptionsMenu_CutsceneButton();
    void OptionsMenu_OWO();
    // The keyboard's jump and dash keys: the next key pressed becomes the binding.
    void OptionsMenu_JumpKeyButton();
    void OptionsMenu_DashKeyButton();
    void OptionsMenu_ExitButton();
    void CreditsMenu_ExitButton();
    // The maker's web site, and the vest maker's page (addresses of the settings).
    void OpenLink();
    void Owo_Link();
    void Owo_ExitButton();
    void Owo_CloseMiniPanel();
    // Connects to the vest's companion application at the address typed (HOST or HOST:PORT).
    void Owo_Conect();
    // Fills the options screen from the device settings (done when the menu registers).
    void FillOptionsScreen();
    // Quality button i is interactable only up to the device's grade.
    void BlockQualityButtons();
    // Shows the mark ("Image") of the chosen quality only.
    void UpdateButtonStates();
    platform::Routine QualitySet();
    // The key texts of the options screen (the key names of the current bindings).
    void UpdateKeyTexts();
    // Hooks the vest client's connecting indicator and result text to the vest's menu.
    static void HookVestClient();
    // ---- end of options ----

    // ---- Leaderboard, friends, profile and the mini panel's account pop-ups
    // (HUDButtons.Social.cpp) ----
    // Leaderboard menu: the tabs do nothing (not even the sound) while a leaderboard loads.
    void LeaderboardMenu_Normal();
    void LeaderboardMenu_Weekly();
    void LeaderboardMenu_Friends();
    void LeaderboardMenu_ExitButton();
    // Friends menu.
    void FriendsMenu_SearchButton();
    void FriendsMenu_ExitButton();
    // Profile menu.
    void ProfileMenu_Search();
    void ProfileMenu_Signed_SignOut();
    void ProfileMenu_Signed_ChangePassword();
    void ProfileMenu_Anonymous_Register();
    void ProfileMenu_Anonymous_Delete();
    void ProfileMenu_Summon_Avatar();
    void ProfileMenu_RquestFriendship();
    void ProfileMenu_Revoke();
    void ProfileMenu_UnFriend();
    void ProfileMenu_UnFriend_Yes();
    void ProfileMenu_UnFriend_No();
    void ProfileMenu_ExitButton();
    // Mini panel: avatars, password change, deletion, registration, user-name change.
    void MiniPanel_Close_Avatar();
    void MiniPanel_Close_PasswordChange();
    void MiniPanel_PasswordChange_Confirm();
    void MiniPanel_Delete(bool yes);  // messages "MiniPanel_Delete1" and "MiniPanel_Delete0"
    void MiniPanel_Register_RegisterButton();
    void MiniPanel_Register_UsernameButton();
    void MiniPanel_Register_ExitButton();
    void MiniPanel_ChangeUsername_ExitButton();
    // ---- end of social ----

    // ---- Store menu sections (HUDButtons.Store.cpp) ----
    // Shows store section `index` (0 skins, 1 hats, 2 friends, 3 avatars, 4 currency); the
    // buttons send "StoreMenu_SetSectionButton" + index.
    void StoreMenu_SetSectionButton(int32_t index);
    // Opens the mini panel's user-name change with its confirm button.
    void StoreMenu_ChangeUsername();
    // The rewarded video for gems; the button waits for the next allowed time.
    void StoreMenu_WatchVideo();
    // The next (true, "StoreMenu_SwapAvatarSection1") or previous avatar page.
    void StoreMenu_SwapAvatarSection(bool dir);
    void StoreMenu_CloseBigAvatar();
    void AchievementsMenu_ExitButton();
    // The video button's timer: with `add` the next allowed time is set from the server's
    // time first; with `repeat` it runs again every second while the currency section shows.
    platform::Routine TimeStampFix(bool add, bool repeat);
    // The unlock panel's hero and friend bodies, made when it registers (null without their
    // templates).
    platform::Ref<platform::GameObject> tobrinUnlockSkinBody;
    platform::Ref<platform::GameObject> friendUnlockBody;
    // ---- end of store menu ----

private:
    // The store's screens and handlers, for the menus that carry them.
    void registerStore();
    void registerDailyReward();
    // Each menu group's handlers, in its own file.
    void registerMainMenu();
    void registerOptions();
    void registerSocial();
    void registerStoreMenu();
    void handle(const char* message, void (HUDButtons::*handler)());
    void registerMenu();
    std::vector<std::function<void()>> startFills_;
};

}  // namespace tobrin
