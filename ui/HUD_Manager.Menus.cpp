// HUD_Manager: the menus' table, the common open and close rule, every menu's state operation,
// and the first build of the menus.
#include <initializer_list>

#include "boot/AssetBundle_Manager.h"
#include "core/GameManager.h"
#include "economy/DailyRewardManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Routine.h"
#include "platform/ui/UiSelectable.h"
#include "platform/ui/UiText.h"
#include "services/FirebaseManager.h"
#include "ui/HUDButtons.h"
#include "ui/HUD_Manager.h"
#include "ui/MenuPanel.h"
#include "ui/TranslateText.h"

namespace tobrin {
using namespace platform;

namespace {

// Every menu: its template's bundle, its panels (the objects the flags show and hide) and
// whether a panel's flag is "State" (a bar that only fades) rather than "Open".
struct MenuEntry {
    const char* menu;
    const char* bundle;
    // A menu with one panel leaves the second entry's name null, which PanelsOf skips.
    HUD_Manager::PanelInfo panels[2];
};
// Names are matched as exact text, and the same strings appear in the sets below and in
// MenuState's table. A new menu has to be entered in each place that should know it.
const MenuEntry kMenus[] = {
    {"Main Menu - Panel", "menu", {{"mainMenuPanel", false}}},
    {"Main Menu - Fade", "menu", {{"mainMenuFade", true}}},
    {"Options Menu", "menu", {{"optionsPanel", false}}},
    {"Credits Menu", "menu", {{"creditsPanel", false}}},
    {"Store Menu", "menu", {{"storePanel", false}}},
    {"Leaderboard Menu", "menu", {{"leaderboardPanel", false}}},
    {"Achievements Menu", "menu", {{"achievementsPanel", false}}},
    {"Profile Menu", "menu", {{"profilePanel", false}}},
    {"Mini Panel", "menu", {{"miniPanelPanel", false}}},
    {"Friends Menu", "menu", {{"friendsMenuPanel", false}}},
    {"Daily Reward Menu", "menu", {{"dailyRewardMenuPanel", false}}},
    {"OWO Menu", "menu", {{"owoPanel", false}, {"owoMiniPanel", false}}},
    {"Unlock Panel", "scene", {{"unlockPanel", false}}},
    {"Game HUD", "game", {{"gameHudFade", true}}},
    {"Pause Menu", "game", {{"pausePanel", false}}},
    {"Revive Menu", "game", {{"revivePlayerPanel", false}}},
    {"Game Over Menu", "game", {{"gameOverPanel", false}}},
    {"Simple Shop Menu", "game", {{"simpleShopMenuPanel", false}}},
};

// Created and destroyed together by CompleteMainMenuState. The Unlock Panel belongs to neither
// set; StartMenu creates it by itself.
const char* const kMainMenuSet[] = {"Main Menu - Panel", "Main Menu - Fade",  "Options Menu",
                                    "Credits Menu",      "Store Menu",        "Leaderboard Menu",
                                    "Achievements Menu", "Profile Menu",      "Mini Panel",
                                    "Friends Menu",      "Daily Reward Menu", "OWO Menu"};
const char* const kGameSet[] = {"Game HUD", "Pause Menu", "Revive Menu", "Game Over Menu",
                                "Simple Shop Menu"};

const char* const kHub = "Main Menu - Panel";
const char* const kHubPanel = "mainMenuPanel";
const char* const kLeaderboard = "Leaderboard Menu";
const char* const kFriends = "Friends Menu";
const char* const kUnlockPanel = "Unlock Panel";
// The social screens need an account: offline their hub buttons stay off.
const char* const kOnlineButtons[] = {"leaderboardButton", "profileButton", "friendsButton"};

// Returns null for a name that is not in the table, and the callers below supply a fallback.
const MenuEntry* entryOf(const std::string& menu) {
    for (const MenuEntry& m : kMenus)
        if (menu == m.menu)
            return &m;
    return nullptr;
}

void show(GameObject* g, bool shown) {
    if (g && g->activeSelf() != shown)
        g->setActive(shown);
}

void unload(std::initializer_list<const char*> names) {
    if (AssetBundle_Manager* bundles = AssetBundle_Manager::instance.get())
        for (const char* n : names)
            bundles->UnloadAssetBundle(n);
}

bool offline() {
    return FirebaseManager::IsOffline();
}

}  // namespace

// The result has at least one entry: "OWO Menu" gives two, and an unknown menu gives one with an
// empty name.
std::vector<HUD_Manager::PanelInfo> HUD_Manager::PanelsOf(const std::string& menu) {
    std::vector<PanelInfo> out;
    if (const MenuEntry* m = entryOf(menu))
        for (const PanelInfo& p : m->panels)
            if (p.panel)
                out.push_back(p);
    if (out.empty())
        out.push_back({"", false});  // the menu's root stands for its panel
    return out;
}

// An unknown menu gives an empty bundle name.
std::string HUD_Manager::BundleOf(const std::string& menu) {
    const MenuEntry* m = entryOf(menu);
    return m ? m->bundle : "";
}

// ---- The delayed hide ----

Routine HUD_Manager::DeactivateObjDelay(Ref<GameObject> obj) {
    // Only the newest open or close of a container counts: an earlier close's hide that comes
    // due after the menu was opened and closed again waits for the newer one.
    const uint64_t ticket = obj ? ++hideTickets_[obj.get()] : 0;
    co_await wait::realSeconds(kDeactivateDelay);
    // The object may have been destroyed during the wait, so the reference is asked again.
    GameObject* g = obj.get();
    if (!g)
        co_return;
    // Two closes within the delay take tickets 1 and 2. The first wakes, finds 2 and leaves; the
    // second finds its own number and goes on.
    if (auto it = hideTickets_.find(g); it == hideTickets_.end() || it->second != ticket)
        co_return;
    // Erased before the panels are checked, so the entry goes even when the container stays
    // visible.
    hideTickets_.erase(g);
    // A menu closed and opened again within the delay stays: only a container whose panels all
    // read closed goes.
    for (const MenuObjects& m : menus_)
        for (const PanelObjects& p : m.panels)
            if (p.container.get() == g && p.look && p.look->Open())
                co_return;
    g->setActive(false);
}

// ---- The hub and the top bar ----

void HUD_Manager::hubButtonsInteractable(bool on) {
    // Sets each button of the hub first and then turns the online ones off again when offline. The
    // other way round, the first loop would switch them back on.
    GameObject* buttons = Element(kHub, "mainMenuButtons");
    if (!buttons)
        return;
    for (UiSelectable* s : buttons->getComponentsInChildren<UiSelectable>(true))
        s->interactable = on;
    if (on && offline())
        for (const char* name : kOnlineButtons)
            if (GameObject* g = Element(kHub, name))
                if (UiSelectable* s = g->getComponent<UiSelectable>())
                    s->interactable = false;
}

// Opens or closes the hub. An opening also refreshes the friends warning and calls for the daily
// reward panel, so each needless call would repeat both; hubTakes avoids that for the other
// screens.
void HUD_Manager::MainMenuPanelState(bool state) {
    // The markers follow the account whether the hub opens or closes.
    const FirebaseManager* backend = FirebaseManager::instance.get();
    show(Element(kHub, "registeredWarning"), backend && backend->user && backend->user->anonymous);
    show(Element(kHub, "storeWarning"), backend && backend->forceUsernameChange);
    if (state) {
        if (GameManager* gm = GameManager::instance.get())
            gm->startRoutine(gm->FriendsWarningUpdate());
        if (DailyRewardManager* daily = DailyRewardManager::instance.get())
            daily->CallOpenRewardPanel();
    }
    // On closing, the buttons go dead at once, although the panel can stay visible until its
    // delayed hide.
    hubButtonsInteractable(state);
    if (Panel(kHub, kHubPanel))
        applyRule(kHub, kHubPanel, state);
}

// The full-screen menus close the hub while they are open. A hub already in the wanted state
// is left alone, so that closing several screens at once refreshes it once.
void HUD_Manager::hubTakes(bool open) {
    // Before the hub is built there is nothing to switch, and the call does nothing.
    if (Menu(kHub) && IsOpen(kHub) != open)
        MainMenuPanelState(open);
}

void HUD_Manager::MainMenuFadeState(bool state) {
    if (Panel("Main Menu - Fade", "mainMenuFade"))
        applyRule("Main Menu - Fade", "mainMenuFade", state);
}

// ---- The main-menu screens ----

void HUD_Manager::OptionsState(bool state) {
    applyRule("Options Menu", "optionsPanel", state);
    hubTakes(!state);
}

void HUD_Manager::CreditsState(bool state) {
    applyRule("Credits Menu", "creditsPanel", state);
    hubTakes(!state);
}

// StoreState: HUD_Manager.Store.cpp.

void HUD_Manager::LeaderboardState(bool state) {
    // Prepared before the panel opens: the friends board is offered to registered accounts, and
    // the marker stays hidden until a load has finished building rows.
    if (state) {
        const FirebaseManager* backend = FirebaseManager::instance.get();
        show(Element(kLeaderboard, "friendsLeaderboardButton"),
             backend && backend->user && !backend->user->anonymous);
        show(Element(kLeaderboard, "morePlayers"), false);
        morePlayersShown = false;
    } else {
        // The icon bundles are needed only while the board is open, so closing releases them.
        unload({"avatar", "country", "achievements"});
    }
    applyRule(kLeaderboard, "leaderboardPanel", state);
    hubTakes(!state);
    // Runs on opening and on closing, so a board never starts with the rows of the last visit.
    // Without a backend the HUD empties its own rows.
    if (FirebaseManager* backend = FirebaseManager::instance.get())
        backend->ClearLeaderboard();
    else
        leaderboardRows.clear();
}

void HUD_Manager::ProfileState(bool state) {
    applyRule("Profile Menu", "profilePanel", state);
    // Opened from the leaderboard or the friends list, the profile returns there.
    if (IsOpen(kLeaderboard) || IsOpen(kFriends))
        return;
    hubTakes(!state);
    if (!state)
        unload({"avatar", "achievements"});
}

// Opens or closes the friends list. The old rows are cleared in both cases, and an opening starts
// a fresh load that fills the list while the panel is already up.
void HUD_Manager::FriendsState(bool state) {
    ClearFriendList();
    if (state)
        startRoutine(LoadFriendsList());
    applyRule(kFriends, "friendsMenuPanel", state);
    // Over an open leaderboard the hub stays closed and the bundles stay loaded, since the board
    // uses both icon bundles.
    if (IsOpen(kLeaderboard))
        return;
    hubTakes(!state);
    if (!state)
        unload({"avatar", "country", "achievements"});
}

// This panel and the unlock and OWO panels below leave the hub as it is, unlike the full-screen
// menus.
void HUD_Manager::MiniPanelState(bool state) {
    applyRule("Mini Panel", "miniPanelPanel", state);
}

void HUD_Manager::UnlockPanelState(bool state) {
    applyRule(kUnlockPanel, "unlockPanel", state);
}

void HUD_Manager::OWOPanelState(bool state) {
    applyRule("OWO Menu", "owoPanel", state);
}

// The second panel of the same menu, with a state of its own. MenuState reaches only the first, so
// this one has to be called directly.
void HUD_Manager::OWOMiniPanelState(bool state) {
    applyRule("OWO Menu", "owoMiniPanel", state);
}

// ---- The run's menus ----

void HUD_Manager::GameHudState(bool state) {
    applyRule("Game HUD", "gameHudFade", state);
}

// While hordeZombieJumpAnim is set the call is dropped whole, for closing as well as for opening.
void HUD_Manager::PauseState(bool state) {
    // The horde's catch cannot be paused over.
    if (const GameManager* gm = GameManager::instance.get(); gm && gm->hordeZombieJumpAnim)
        return;
    applyRule("Pause Menu", "pausePanel", state);
}

void HUD_Manager::RevivePlayerState(bool state) {
    applyRule("Revive Menu", "revivePlayerPanel", state);
    // Each opening makes the video button usable again, whatever state the last revive left it in.
    if (state)
        if (GameObject* g = Element("Revive Menu", "reviveVideoButton"))
            if (UiSelectable* s = g->getComponent<UiSelectable>())
                s->interactable = true;
}

void HUD_Manager::GameOverState(bool state) {
    applyRule("Game Over Menu", "gameOverPanel", state);
}

void HUD_Manager::SimpleShopMenuState(bool state) {
    simpleShopOpen = state;
    applyRule("Simple Shop Menu", "simpleShopMenuPanel", state);
}

// Finds the menu's operation by name and calls it through a member pointer, so that screens which
// do more than show a panel still run their own steps. Returns false, having changed nothing, for
// a name not in the table.
bool HUD_Manager::MenuState(const std::string& menu, bool state) {
    using Op = void (HUD_Manager::*)(bool);
    struct Entry {
        const char* menu;
        Op op;
    };
    static const Entry kOps[] = {
        {"Main Menu - Panel", &HUD_Manager::MainMenuPanelState},
        {"Main Menu - Fade", &HUD_Manager::MainMenuFadeState},
        {"Options Menu", &HUD_Manager::OptionsState},
        {"Credits Menu", &HUD_Manager::CreditsState},
        {"Store Menu", &HUD_Manager::StoreState},
        {"Leaderboard Menu", &HUD_Manager::LeaderboardState},
        {"Achievements Menu", &HUD_Manager::AchievementsState},
        {"Profile Menu", &HUD_Manager::ProfileState},
        {"Mini Panel", &HUD_Manager::MiniPanelState},
        {"Friends Menu", &HUD_Manager::FriendsState},
        {"Daily Reward Menu", &HUD_Manager::DailyRewardState},
        {"OWO Menu", &HUD_Manager::OWOPanelState},
        {"Unlock Panel", &HUD_Manager::UnlockPanelState},
        {"Game HUD", &HUD_Manager::GameHudState},
        {"Pause Menu", &HUD_Manager::PauseState},
        {"Revive Menu", &HUD_Manager::RevivePlayerState},
        {"Game Over Menu", &HUD_Manager::GameOverState},
        {"Simple Shop Menu", &HUD_Manager::SimpleShopMenuState},
    };
    for (const Entry& e : kOps)
        if (menu == e.menu) {
            (this->*e.op)(state);
            return true;
        }
    return false;
}

// ---- Building the sets ----

void HUD_Manager::CompleteMainMenuState(bool active) {
    for (const char* m : kMainMenuSet) {
        if (active)
            CreateMenu(m, "menu");
        else
            DestroyMenu(m);
    }
}

// The same for the run's menus, from the "game" bundle.
void HUD_Manager::CompleteGameState(bool active) {
    for (const char* m : kGameSet) {
        if (active)
            CreateMenu(m, "game");
        else
            DestroyMenu(m);
    }
}

// Gives the new menus their first states. The hub opens first: each closing after it asks for an
// open hub, finds it so and leaves it alone, and its refresh runs once. The Daily Reward Menu is
// not closed here, as opening the hub has just called for its panel.
void HUD_Manager::MainMenuStartStates() {
    MainMenuPanelState(true);
    MainMenuFadeState(true);
    OptionsState(false);
    CreditsState(false);
    LeaderboardState(false);
    AchievementsState(false);
    StoreState(false);
    ProfileState(false);
    MiniPanelState(false);
    FriendsState(false);
    OWOPanelState(false);
    // Hidden now, not a quarter second later: nothing of them shows while the hub comes up.
    for (const char* m : {"Leaderboard Menu", "Store Menu", "Achievements Menu", "Credits Menu",
                          "Profile Menu", "Options Menu", "Mini Panel", "Friends Menu", "OWO Menu"})
        if (const MenuObjects* menu = this->menu(m))
            for (const PanelObjects& p : menu->panels)
                if (p.look && !p.look->Open())
                    show(p.container.get(), false);
}

// Builds the main menus and the unlock panel step by step, with a frame between creating objects
// and setting their states. The unlock panel is created only when absent, because destroying the
// main-menu set does not remove it.
Routine HUD_Manager::StartMenu() {
    CompleteMainMenuState(true);
    co_await wait::nextFrame();
    MainMenuStartStates();
    co_await wait::nextFrame();
    if (!Menu(kUnlockPanel))
        CreateMenu(kUnlockPanel, "scene");
    co_await wait::nextFrame();
    UnlockPanelState(false);
    co_await wait::nextFrame();
    // Hides the container directly after the close, unless something opened the panel during the
    // frame in between.
    if (!PanelOpen(kUnlockPanel, "unlockPanel"))
        show(Container(kUnlockPanel, "unlockPanel"), false);
}

// ---- Messages ----

Routine HUD_Manager::TextError(Ref<GameObject> text, std::string code) {
    // Looks the object up at each write, so a text destroyed during the countdown is simply
    // skipped.
    auto write = [&text](const std::string& key) {
        GameObject* g = text.get();
        TranslateText* t = g ? g->getComponent<TranslateText>() : nullptr;
        if (!t)
            return;
        t->textTag = key;
        // A key goes through the translation; an empty one has nothing to translate, so the shown
        // text is emptied directly.
        if (!key.empty())
            t->UpdateText();
        else if (UiText* shown = t->GetText())
            shown->text.clear();  // no key: the message is gone
    };
    write(code);
    // Counts down by each frame's length: at 0.1 seconds a frame, one second takes about ten
    // frames.
    for (float left = kTextErrorSeconds; left > 0; left -= Time::deltaTime())
        co_await wait::nextFrame();
    write("");
}

}  // namespace tobrin
