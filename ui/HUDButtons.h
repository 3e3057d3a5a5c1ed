#pragma once
#include <cstdint>
#include <string>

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
    static inline platform::Ref<HUDButtons> mainMenuInstance;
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
    // ---- end of main menu ----

    // ---- Options, credits and the vest's menu (HUDButtons.Options.cpp) ----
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
};

}  // namespace tobrin
