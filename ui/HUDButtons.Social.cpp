// HUDButtons: the leaderboard, friends and profile menus, and the mini panel's account
// pop-ups (the purchase confirmation and the hat error are the store's, HUDButtons.Store.cpp).
#include <string>

#include "platform/core/GameObject.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiInputField.h"
#include "services/FirebaseManager.h"
#include "ui/HUDButtons.Shared.h"
#include "ui/SocialMenus.h"

namespace tobrin {
using namespace platform;
using namespace hud_buttons;

namespace {

FirebaseManager* backend() {
    return FirebaseManager::instance.get();
}

void show(GameObject* g, bool on) {
    // Accepts null, so the result of profilePart can be passed straight in, and skips the call
    // when the object is already in the wanted state.
    if (g && g->activeSelf() != on)
        g->setActive(on);
}

GameObject* profilePart(const char* name) {
    // Looks in the registered profile menu, whichever object received the message. Null until that
    // menu exists or when it has no part of that name.
    HUDButtons* menu = HUDButtons::profileMenuInstance.get();
    return menu ? Ui::findObject(menu->gameObject(), name) : nullptr;
}

// A search field's text in upper case (names are stored so).
std::string typedName(const Ref<HUDButtons>& menu, const char* field) {
    // A missing menu or field gives an empty name, and the callers pass that on to the search like
    // any other.
    UiInputField* f = menu ? Ui::find<UiInputField>(menu->gameObject(), field) : nullptr;
    return f ? FirebaseManager::Upper(f->text()) : std::string();
}

// A leaderboard tab: nothing at all while one loads; else a fresh list of that leaderboard.
void leaderboardTab(HUD_Manager::Leaderboard leaderboard) {
    FirebaseManager* fm = backend();
    // This check comes before the clear below, so a tab pressed during a load cannot empty the
    // user list while it is being filled. The press is not heard either.
    if (fm && fm->loadingLeaderboard)
        return;
    sound("HudButtonPress");
    // The old users go before the new list is requested, so entries of the previous tab do not mix
    // with those of the next.
    if (fm)
        fm->allRegisteredUsers.clear();
    if (HUD_Manager* h = hud()) {
        h->CallGetLeaderboard(true, leaderboard);
        h->UpdateLeaderboardButtons();
    }
}

// A friendship change with the profile on screen.
void friendship(Routine (FirebaseManager::*change)()) {
    sound("HudButtonPress");
    // The operation takes no arguments, so the manager itself has to know whose profile is meant.
    // The routine runs on the manager and not on the menu, so closing the profile does not take
    // its owner away.
    if (FirebaseManager* fm = backend())
        fm->startRoutine((fm->*change)());
}

}  // namespace

void HUDButtons::registerSocial() {
    // The match is exact here, without the "(Clone)" form that the main menu accepts. The name
    // only picks the shared instance; the handlers below are registered in any case.
    const std::string& name = gameObject()->name();
    if (name == "Leaderboard Menu")
        leaderboardMenuInstance = this;
    else if (name == "Friends Menu")
        friendsMenuInstance = this;
    else if (name == "Profile Menu") {
        profileMenuInstance = this;
        // The friend operations end by showing the profile's button for the new state.
        FirebaseManager::socialButtonState = [](bool friends, bool pending) {
            if (HUD_Manager* h = HUD_Manager::instance.get())
                h->SocialButtonState(friends, pending);
        };
    } else if (name == "Mini Panel")
        miniPanelInstance = this;
    handle("LeaderboardMenu_Normal", &HUDButtons::LeaderboardMenu_Normal);
    handle("LeaderboardMenu_Weekly", &HUDButtons::LeaderboardMenu_Weekly);
    handle("LeaderboardMenu_Friends", &HUDButtons::LeaderboardMenu_Friends);
    handle("LeaderboardMenu_ExitButton", &HUDButtons::LeaderboardMenu_ExitButton);
    handle("FriendsMenu_SearchButton", &HUDButtons::FriendsMenu_SearchButton);
    handle("FriendsMenu_ExitButton", &HUDButtons::FriendsMenu_ExitButton);
    handle("ProfileMenu_Search", &HUDButtons::ProfileMenu_Search);
    handle("ProfileMenu_Signed_SignOut", &HUDButtons::ProfileMenu_Signed_SignOut);
    handle("ProfileMenu_Signed_ChangePassword", &HUDButtons::ProfileMenu_Signed_ChangePassword);
    handle("ProfileMenu_Anonymous_Register", &HUDButtons::ProfileMenu_Anonymous_Register);
    handle("ProfileMenu_Anonymous_Delete", &HUDButtons::ProfileMenu_Anonymous_Delete);
    handle("ProfileMenu_Summon_Avatar", &HUDButtons::ProfileMenu_Summon_Avatar);
    handle("ProfileMenu_RquestFriendship", &HUDButtons::ProfileMenu_RquestFriendship);
    handle("ProfileMenu_Revoke", &HUDButtons::ProfileMenu_Revoke);
    handle("ProfileMenu_UnFriend", &HUDButtons::ProfileMenu_UnFriend);
    handle("ProfileMenu_UnFriend_Yes", &HUDButtons::ProfileMenu_UnFriend_Yes);
    handle("ProfileMenu_UnFriend_No", &HUDButtons::ProfileMenu_UnFriend_No);
    handle("ProfileMenu_ExitButton", &HUDButtons::ProfileMenu_ExitButton);
    handle("MiniPanel_Close_Avatar", &HUDButtons::MiniPanel_Close_Avatar);
    handle("MiniPanel_Close_PasswordChange", &HUDButtons::MiniPanel_Close_PasswordChange);
    handle("MiniPanel_PasswordChange_Confirm", &HUDButtons::MiniPanel_PasswordChange_Confirm);
    // The answer is part of the message name, because the button sends no argument: 1 stands for
    // yes and 0 for no.
    onMessage("MiniPanel_Delete1", [this] { MiniPanel_Delete(true); });
    onMessage("MiniPanel_Delete0", [this] { MiniPanel_Delete(false); });
    handle("MiniPanel_Register_RegisterButton", &HUDButtons::MiniPanel_Register_RegisterButton);
    handle("MiniPanel_Register_UsernameButton", &HUDButtons::MiniPanel_Register_UsernameButton);
    handle("MiniPanel_Register_ExitButton", &HUDButtons::MiniPanel_Register_ExitButton);
    handle("MiniPanel_ChangeUsername_ExitButton", &HUDButtons::MiniPanel_ChangeUsername_ExitButton);
}

// ---- Leaderboard ----

void HUDButtons::LeaderboardMenu_Normal() {
    // The three tabs differ only in the board they pass on; the loading check, the clearing and
    // the refresh are shared in leaderboardTab.
    leaderboardTab(HUD_Manager::Leaderboard::Normal_Global);
}
void HUDButtons::LeaderboardMenu_Weekly() {
    leaderboardTab(HUD_Manager::Leaderboard::Weekly_Global);
}
void HUDButtons::LeaderboardMenu_Friends() {
    leaderboardTab(HUD_Manager::Leaderboard::Normal_Friends);
}
void HUDButtons::LeaderboardMenu_ExitButton() {
    if (HUD_Manager* h = hud())
        h->LeaderboardState(false);
    sound("HudReturnPress");
}

// ---- Friends ----

void HUDButtons::FriendsMenu_SearchButton() {
    sound("HudButtonPress");
    // The name is read before the profile screen opens over this menu, so the search uses what was
    // typed at the moment of the press.
    const std::string name = typedName(friendsMenuInstance, "friendsSearchField");
    if (HUD_Manager* h = hud()) {
        h->ProfileState(true);
        // The search runs as the HUD's routine, so it does not depend on the friends menu staying
        // open. The profile is opened first to receive the result.
        h->startRoutine(h->FindUserByUsername(name));
    }
}
void HUDButtons::FriendsMenu_ExitButton() {
    if (HUD_Manager* h = hud())
        h->FriendsState(false);
    sound("HudReturnPress");
}

// ---- Profile ----

void HUDButtons::ProfileMenu_Search() {
    sound("HudButtonPress");
    // Same search as from the friends menu, but it reads the profile's own field and need not open
    // a screen.
    const std::string name = typedName(profileMenuInstance, "profileSearchField");
    if (HUD_Manager* h = hud())
        h->startRoutine(h->FindUserByUsername(name));
}
void HUDButtons::ProfileMenu_Signed_SignOut() {
    if (GameManager* g = run())
        g->LogoutAccount(true);
    sound("HudButtonPress");
}
void HUDButtons::ProfileMenu_Signed_ChangePassword() {
    // Only the pop-up is opened here. The change is made when MiniPanel_PasswordChange_Confirm
    // arrives.
    mini_panel::SummonPasswordChange();
    sound("HudButtonPress");
}
void HUDButtons::ProfileMenu_Anonymous_Register() {
    mini_panel::SummonRegister();
    sound("HudButtonPress");
}
void HUDButtons::ProfileMenu_Anonymous_Delete() {
    // Nothing is deleted yet: the pop-up's answer comes back through MiniPanel_Delete.
    mini_panel::SummonAccountDelete();
    sound("HudButtonPress");
}
void HUDButtons::ProfileMenu_Summon_Avatar() {
    sound("HudButtonPress");
    if (HUD_Manager* h = hud())
        h->startRoutine(h->LoadProfileAvatar());
}
void HUDButtons::ProfileMenu_RquestFriendship() {
    // The cast names the signature without arguments, so the right member is picked even if
    // AddFriend has overloads. The press sound is played inside friendship, here and in the two
    // other callers.
    friendship(static_cast<Routine (FirebaseManager::*)()>(&FirebaseManager::AddFriend));
}
void HUDButtons::ProfileMenu_Revoke() {
    friendship(static_cast<Routine (FirebaseManager::*)()>(&FirebaseManager::Revoke));
}
void HUDButtons::ProfileMenu_UnFriend() {
    sound("HudButtonPress");
    // The first of two steps: the question takes the place of the button, and the backend is not
    // asked until the player confirms.
    show(profilePart("unfriendConfirmation"), true);
    show(profilePart("unfriend"), false);
}
void HUDButtons::ProfileMenu_UnFriend_Yes() {
    // The routine is only started here; the lines below put the button back without waiting for
    // it. When the operation ends, the socialButtonState hook shows the button for the new state.
    friendship(static_cast<Routine (FirebaseManager::*)()>(&FirebaseManager::UnFriend));
    show(profilePart("unfriendConfirmation"), false);
    show(profilePart("unfriend"), true);
}
void HUDButtons::ProfileMenu_UnFriend_No() {
    sound("HudButtonPress");
    // Undoes the swap made by ProfileMenu_UnFriend; the friendship is not touched.
    show(profilePart("unfriendConfirmation"), false);
    show(profilePart("unfriend"), true);
}
void HUDButtons::ProfileMenu_ExitButton() {
    if (HUD_Manager* h = hud())
        h->ProfileState(false);
    sound("HudReturnPress");
}

// ---- Mini panel ----

void HUDButtons::MiniPanel_Close_Avatar() {
    sound("HudReturnPress");
    mini_panel::Hide("avatarPopupPanel");
}
void HUDButtons::MiniPanel_Close_PasswordChange() {
    sound("HudReturnPress");
    mini_panel::Hide("passwordChangePanel");
}
void HUDButtons::MiniPanel_PasswordChange_Confirm() {
    sound("HudButtonPress");
    mini_panel::CallPasswordChange();
}
void HUDButtons::MiniPanel_Delete(bool yes) {
    // Both answers share this handler and end with the same sound, so only the mini panel call
    // differs.
    if (yes)
        mini_panel::DeleteYes();
    else
        mini_panel::DeleteNo();
    sound("HudReturnPress");
}
void HUDButtons::MiniPanel_Register_RegisterButton() {
    sound("HudButtonPress");
    // The register pop-up has two separate actions: this one registers the account, while the
    // username button below only asks for a change of name.
    mini_panel::CallRegister();
}
void HUDButtons::MiniPanel_Register_UsernameButton() {
    sound("HudButtonPress");
    mini_panel::CallUsernameChange();
}
void HUDButtons::MiniPanel_Register_ExitButton() {
    sound("HudReturnPress");
    // This exit goes through CloseUsernameChange, unlike the other close buttons, which hide one
    // panel by its name.
    mini_panel::CloseUsernameChange();
}
void HUDButtons::MiniPanel_ChangeUsername_ExitButton() {
    sound("HudReturnPress");
    // Hides the username panel alone and leaves the name as it is.
    mini_panel::Hide("usernamePanel");
}

}  // namespace tobrin
