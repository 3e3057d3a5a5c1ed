/*
 * Builds menus from bundle templates as children of this object, opens and closes their panels,
 * and copies stored values onto the elements of whichever menus are active. Setters mostly just
 * change a member; Refresh carries it to the screen, once per frame from lateUpdate and directly
 * after changes that should show at once. CreateMenu looks up a menu's objects once and keeps them
 * in menus_, which the lookups and the refresh functions then work from. Open and closed states
 * live in menuStates, separately from the objects, so a state set before a menu exists is applied
 * when it is created. Awake also installs static callbacks through which the store, daily reward
 * and backend managers reach the current instance.
 */
#include "ui/HUD_Manager.h"

#include <algorithm>
#include <functional>

#include "boot/AssetBundle_Manager.h"
#include "core/GameManager.h"
#include "economy/AchievementsManager.h"
#include "economy/DailyRewardManager.h"
#include "economy/StoreManager.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/SingleInstance.h"
#include "platform/core/Template.h"
#include "platform/io/Bundle.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSelectable.h"
#include "platform/ui/UiSlider.h"
#include "platform/ui/UiText.h"
#include "player/PlayerController.h"
#include "services/DataManager.h"
#include "ui/AchievementContent.h"
#include "ui/HUDButtons.h"
#include "ui/HudBurst.h"
#include "ui/HudPressButton.h"
#include "ui/HudShape.h"
#include "ui/MenuPanel.h"
#include "ui/TranslateManager.h"
#include "ui/TranslateText.h"

namespace tobrin {
using namespace platform;

namespace {

// These strings are at once the object names given to the menu roots and the keys by which Refresh
// picks what to write, so they must match the names passed to CreateMenu.
const char* const kGameHud = "Game HUD";
const char* const kPauseMenu = "Pause Menu";
const char* const kReviveMenu = "Revive Menu";
const char* const kGameOverMenu = "Game Over Menu";

// The four control layouts: the size they belong to, their dash side, and their objects.
struct Layout {
    int32_t type;
    int32_t side;
    const char* container;
    const char* jump;
    const char* dash;
};
// The position in this table matters: entry i belongs to slots kLayoutContainer + i, kLayoutHold +
// i and kLayoutHit + i. Reordering the rows is harmless only because the slot names and the
// lookups all read this same table.
const Layout kLayouts[] = {
    {0, 1, "smallDashRightContainer", "smallDashRightJumpButton", "smallDashRightDashButton"},
    {0, 0, "smallDashLeftContainer", "smallDashLeftJumpButton", "smallDashLeftDashButton"},
    {1, 1, "bigDashRightContainer", "bigDashRightJumpButton", "bigDashRightDashButton"},
    {1, 0, "bigDashLeftContainer", "bigDashLeftJumpButton", "bigDashLeftDashButton"},
};

// Accepts null, so callers can pass elements that a template does not have. An object already in
// the wanted state is left alone.
void setActive(GameObject* g, bool active) {
    if (g && g->activeSelf() != active)
        g->setActive(active);
}

// Walks the tree parent first, in child order, and try_emplace keeps the first object met under a
// name. A later duplicate is therefore not reachable by name, and the root is itself an entry
// under its own name.
void collect(GameObject* g, std::map<std::string, Ref<GameObject>>& parts) {
    parts.try_emplace(g->name(), g);
    for (size_t i = 0; i < g->childCount(); ++i)
        collect(g->child(i), parts);
}

// The elements the refresh writes, by slot. A layout's "Hold" and "Hit" are the children of that
// name of its jump and dash buttons.
enum Slot : size_t {
    // The values index both kSlotNames and every menu's slots vector. The layout blocks take four
    // places each: containers 10 to 13, "Hold" 14 to 17, "Hit" 18 to 21, so kPetImage is 22.
    kDistanceText,
    kCoinText,
    kGemText,
    kPauseButton,
    kPlayButtonContainer,
    kPlayButton,
    kReviveVideoContainer,
    kAdvertReviveButton,
    kSmallButtonsContainer,
    kBigButtonsContainer,
    kLayoutContainer,                    // four, in the order of kLayouts
    kLayoutHold = kLayoutContainer + 4,  // four
    kLayoutHit = kLayoutHold + 4,        // four
    kPetImage = kLayoutHit + 4,
    kZoneBanner,
    kZoneText,
    kPerfectText,
    kPauseButtons,
    kReviveVideoButton,
    kFreeReviveButton,
    kReviveCountdown,
    kReviveGemsPriceText,
    kReviveGemsTotalText,
    kGameOverGemsText,
    kGameOverCoinsText,
    kGameOverDistanceText,
    kSeedText,
    kNormalPanel,
    kRecordPanel,
    kGameOverButtons,
    kSlotCount
};

// Must stay in the order of Slot. The eight null entries hold the places of the "Hold" and "Hit"
// objects, whose names repeat in each layout and so cannot be found by name alone; resolveSlots
// fills them through their parent buttons.
const char* const kSlotNames[kSlotCount] = {
    "distanceText",
    "coinText",
    "gemText",
    "pauseButton",
    "playButtonContainer",
    "playButton",
    "reviveVideoContainer",
    "advertReviveButton",
    "smallButtonsContainer",
    "bigButtonsContainer",
    kLayouts[0].container,
    kLayouts[1].container,
    kLayouts[2].container,
    kLayouts[3].container,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "petImage",
    "zoneBanner",
    "zoneText",
    "perfectText",
    "pauseButtons",
    "reviveVideoButton",
    "freeReviveButton",
    "reviveCountdown",
    "reviveGemsPriceText",
    "reviveGemsTotalText",
    "gameOverGemsText",
    "gameOverCoinsText",
    "gameOverDistanceText",
    "seedText",
    "normalPanel",
    "recordPanel",
    "gameOverButtons",
};

// Each menu gets the full set of slots, whichever menu it is. Slots for elements it lacks stay
// null, which the write helpers accept.
std::vector<Ref<GameObject>> resolveSlots(const std::map<std::string, Ref<GameObject>>& parts) {
    auto part = [&parts](const char* n) -> GameObject* {
        auto it = parts.find(n);
        return it == parts.end() ? nullptr : it->second.get();
    };
    std::vector<Ref<GameObject>> slots(kSlotCount);
    for (size_t i = 0; i < kSlotCount; ++i)
        if (kSlotNames[i])
            slots[i] = part(kSlotNames[i]);
    for (size_t i = 0; i < 4; ++i) {
        if (GameObject* jump = part(kLayouts[i].jump))
            slots[kLayoutHold + i] = jump->findChild("Hold");
        if (GameObject* dash = part(kLayouts[i].dash))
            slots[kLayoutHit + i] = dash->findChild("Hit");
    }
    return slots;
}

// Writes only what differs from what the element shows, so a refresh without a change costs
// comparisons only.
void setTextIfChanged(GameObject* g, const std::string& text) {
    // Both a null object and one without a text component end here without a write.
    if (UiText* t = g ? g->getComponent<UiText>() : nullptr; t && t->text != text)
        t->text = text;
}

void setInteractableIfChanged(GameObject* g, bool on) {
    if (UiSelectable* s = g ? g->getComponent<UiSelectable>() : nullptr; s && s->interactable != on)
        s->interactable = on;
}

// Leaving out the last argument means interactable is set to true, not left as it was.
void setGroupIfChanged(GameObject* g, float alpha, bool interactable = true) {
    if (CanvasGroup* c = g ? g->getComponent<CanvasGroup>() : nullptr) {
        if (c->alpha != alpha)
            c->alpha = alpha;
        if (c->interactable != interactable)
            c->interactable = interactable;
    }
}

}  // namespace

void HUD_Manager::registerTypes() {
    Ui::registerTypes();
    ComponentRegistry::add<HUDButtons>("HUDButtons");
    ComponentRegistry::add<HudPressButton>("HudPressButton");
    ComponentRegistry::add<HudShape>("HudShape");
    ComponentRegistry::add<HudBurst>("HudBurst");
    ComponentRegistry::add<TranslateText>("TranslateText");
    MenuPanel::registerType();
}

void HUD_Manager::awake() {
    // The callbacks below capture nothing and read instance on each call, so they follow whichever
    // manager holds it and do nothing when there is none.
    platform::claimInstance(instance, this, platform::InstancePolicy::Overwrite);
    registerTypes();
    // The store opens its panels and shows its texts through the menus.
    StoreManager::translate = [](const std::string& key) {
        return TranslateManager::GetString(key);
    };
    // MenuState goes first because it applies the menu's own rules; the plain open and close rule
    // is used only when it knows no menu of that name.
    StoreManager::menuState = [](const std::string& menu, bool open) {
        if (HUD_Manager* h = instance.get(); h && !h->MenuState(menu, open))
            h->SetState(menu, open);
    };
    DailyRewardManager::menuState = [](bool open) {
        if (HUD_Manager* h = instance.get())
            h->DailyRewardState(open);
    };
    // The backend manager's friend operations act on the profile on screen.
    FirebaseManager::viewingProfile = [] {
        HUD_Manager* h = instance.get();
        return h ? h->currentViewingProfile : std::string();
    };
    FirebaseManager::friendsChanged = [] {
        if (HUD_Manager* h = instance.get())
            h->Call_FriendUpdate();
    };
    FirebaseManager::leaderboardRowsCleared = [] {
        if (HUD_Manager* h = instance.get())
            h->leaderboardRows.clear();
    };
    // Plays the bursts on the given object itself, not those on its children. The object must not
    // be null.
    DailyRewardManager::playEffect = [](GameObject* effect) {
        for (HudBurst* b : effect->getComponents<HudBurst>())
            b->play();
    };
}

void HUD_Manager::onDestroy() {
    menus_.clear();
    hideTickets_.clear();
    // Only the manager that is still the current instance clears the callbacks. Otherwise the late
    // destruction of a replaced manager would remove the ones its successor relies on.
    if (instance.get() == this) {
        StoreManager::menuState = nullptr;
        DailyRewardManager::menuState = nullptr;
        DailyRewardManager::playEffect = nullptr;
        FirebaseManager::viewingProfile = nullptr;
        FirebaseManager::leaderboardRowsCleared = nullptr;
        FirebaseManager::friendsChanged = nullptr;
    }
}

// ---- Menus ----

void HUD_Manager::CreateMenu(const std::string& name, const std::string& bundle) {
    // Recorded before the template is loaded, so CreatedMenus also lists a menu whose template
    // turns out to be missing.
    createdMenus.insert(name);
    AssetBundle_Manager* bundles = AssetBundle_Manager::instance.get();
    TemplateAsset* asset = bundles ? bundles->Load_GameObject_FromBundle(name, bundle) : nullptr;
    if (!asset) {
        Log::warning("HUD_Manager: no menu template \"" + name + "\" in bundle \"" + bundle + "\"");
        return;
    }
    GameObject* root = Templates::instantiate(asset, Vec3{}, Vec3{}, gameObject());
    if (!root) {
        Log::warning("HUD_Manager: the menu template \"" + name + "\" could not be built");
        return;
    }
    // Renamed before collect runs, so that the root is listed in parts under the menu's name.
    // DestroyMenu also finds the object by this name.
    root->setName(name);
    MenuObjects m;
    m.name = name;
    m.root = root;
    collect(root, m.parts);
    m.slots = resolveSlots(m.parts);
    preparePanels(m);
    // The state last set for the menu shows at once (closed when none). A container holding
    // an open panel is shown; one whose panels were closed before is hidden; a menu never set
    // stays as its template has it until its first state (its components start meanwhile, as
    // the main menus' first build expects), closed and taking no touches.
    for (PanelObjects& p : m.panels)
        if (MenuPanel* look = p.look.get())
            look->Snap(IsOpenKey(stateKey(name, p.name)));
    // Runs after every panel has been snapped, because it reads their flags. Panels can share a
    // container: with one open and one closed it must be shown, so the result is gathered over all
    // panels with the same container rather than taken from one.
    for (PanelObjects& p : m.panels) {
        bool open = false, set = false;
        for (const PanelObjects& q : m.panels)
            if (q.container.get() == p.container.get()) {
                open = open || (q.look && q.look->Open());
                set = set || menuStates.count(stateKey(name, q.name)) > 0;
            }
        if (open || set)
            setActive(p.container.get(), open);
    }
    // Has to happen before the Element calls below, which search menus_. From here on m is moved
    // from and must not be read, and pointers obtained earlier from menu() may no longer be valid.
    menus_.push_back(std::move(m));
    if (name == kGameHud) {
        // Element answers from the first copy, so creating a second game HUD beside a living one
        // leaves both references on the first.
        buffContainer = Element(name, "Buff Container");
        petImage = Element(name, "petImage");
        // The player's stored control layout, from the first run screen on.
        if (PlayerController* runner = PlayerController::instance.get())
            runner->ApplyStoredControls();
    }
    Refresh();
}

// Fills m.panels in the order of PanelsOf, from the already collected parts. Only the first panel
// has a fallback, the root; a further panel missing from the template is skipped and gets no
// entry.
void HUD_Manager::preparePanels(MenuObjects& m) {
    GameObject* root = m.root.get();
    const std::vector<PanelInfo> infos = PanelsOf(m.name);
    CanvasGroup* rootGroup = root->getComponent<CanvasGroup>();
    for (size_t i = 0; i < infos.size(); ++i) {
        auto it = m.parts.find(infos[i].panel);
        GameObject* panel = it != m.parts.end() ? it->second.get() : nullptr;
        if (!panel && i == 0)
            panel = root;  // a template without its panel: the whole menu shows and hides
        if (!panel)
            continue;
        // When the root serves as the panel it is also its own container. Its parent is the
        // manager's object, and hiding that would hide every menu at once.
        GameObject* container = panel == root ? root : panel->parent();
        MenuPanel* look = panel->getComponent<MenuPanel>();
        if (!look)
            look = panel->addComponent<MenuPanel>();
        look->flag = infos[i].stateFlag ? "State" : "Open";
        look->fadeOnly = infos[i].stateFlag || panel == root;
        // A menu of one panel fades as a whole (its dim with it); panels that share a menu
        // fade alone.
        if (infos.size() == 1 && rootGroup)
            look->SetFadeTarget(rootGroup);
        m.panels.push_back({infos[i].panel, panel, container, look});
    }
}

void HUD_Manager::DestroyMenu(const std::string& name) {
    // The first child of that name, as the menus were made; one copy per call.
    GameObject* first = nullptr;
    // An object already marked for destruction can still be among the children, so it is passed
    // over. Two calls in a row thus remove two copies instead of picking the same one twice.
    for (size_t i = 0; i < gameObject()->childCount() && !first; ++i) {
        GameObject* c = gameObject()->child(i);
        if (c->name() == name && !c->destroying())
            first = c;
    }
    if (!first)
        return;
    GameObject::destroy(first);
    // Entries whose root is already gone are dropped along with the destroyed one.
    std::erase_if(menus_,
                  [first](const MenuObjects& m) { return !m.root || m.root.get() == first; });
    // The remembered states go only with the last copy. Both the menu's own key and its
    // "name/panel" keys are erased, so a menu created anew starts closed; the slash keeps menus
    // that merely begin with the same name untouched.
    if (!menu(name)) {
        createdMenus.erase(name);
        std::erase_if(menuStates, [&name](const auto& entry) {
            return entry.first == name || entry.first.rfind(name + "/", 0) == 0;
        });
    }
}

// The first panel uses the bare menu name as its key, and the others use "menu/panel". This is why
// IsOpen can fall back to looking up the menu name directly.
std::string HUD_Manager::stateKey(const std::string& menu, const std::string& panel) {
    const std::vector<PanelInfo> infos = PanelsOf(menu);
    return infos.empty() || panel == infos.front().panel ? menu : menu + "/" + panel;
}

// Relies on PanelsOf returning at least one panel, as front() on an empty list is undefined.
void HUD_Manager::SetState(const std::string& name, bool open) {
    const std::vector<PanelInfo> infos = PanelsOf(name);
    applyRule(name, infos.front().panel, open);
}

// Stores the state first, whether or not the menu exists, then moves the objects if there are any.
// The previous state is read before it is overwritten, since it decides whether this call is an
// opening.
void HUD_Manager::applyRule(const std::string& name, const std::string& panel, bool state) {
    const std::string key = stateKey(name, panel);
    const bool was = IsOpenKey(key);
    menuStates[key] = state;
    MenuObjects* m = menu(name);
    PanelObjects* p = nullptr;
    if (m)
        for (PanelObjects& q : m->panels)
            if (q.name == panel)
                p = &q;
    // Without an object there is nothing to show, but a change from closed to open still counts as
    // an opening. Setting open twice in a row runs panelOpened once.
    if (!p || !p->panel) {
        if (state && !was)
            panelOpened(name);
        return;
    }
    if (GameObject* container = p->container.get()) {
        if (state) {
            // Counted even if the container is still active, because that is just the case of a
            // menu reopened while its delayed hide is waiting.
            ++hideTickets_[container];  // a hide on its way no longer applies
            if (!container->activeSelf())
                container->setActive(true);
        } else if (container->activeSelf()) {
            // The container stays active during the delay, which leaves the panel time to show its
            // closing look. An inactive container needs no hide.
            startRoutine(DeactivateObjDelay(container));
        }
    }
    MenuPanel* look = p->look.get();
    // Must be worked out before SetFlag changes what Open() returns. The panel's own flag is
    // preferred over the remembered state, which serves only when there is no look.
    const bool opens = state && !(look ? look->Open() : was);
    if (look)
        look->SetFlag(state);
    if (opens)
        panelOpened(name);
    // Comes last so that a container just activated gets current values, and so that the record
    // effects reset by panelOpened can start in this same pass.
    Refresh();
}

// Resets what is meant to last for one opening: the revive video button can be pressed again, and
// the record effects may play again.
void HUD_Manager::panelOpened(const std::string& name) {
    if (name == kReviveMenu)
        setInteractableIfChanged(Element(name, "reviveVideoButton"), true);
    if (name == kGameOverMenu)
        recordEffectsPlayed_ = false;
}

bool HUD_Manager::IsOpenKey(const std::string& key) const {
    auto it = menuStates.find(key);
    return it != menuStates.end() && it->second;
}

// Asks the first panel's live flag and uses the remembered state only when no such panel exists.
bool HUD_Manager::IsOpen(const std::string& name) const {
    if (const MenuObjects* m = menu(name); m && !m->panels.empty() && m->panels.front().look)
        return m->panels.front().look->Open();
    return IsOpenKey(name);
}

// With no matching panel object the answer is the state last set under its key, or false if none
// was set.
bool HUD_Manager::PanelOpen(const std::string& name, const std::string& panel) const {
    if (const MenuObjects* m = menu(name))
        for (const PanelObjects& p : m->panels)
            if (p.name == panel && p.look)
                return p.look->Open();
    return IsOpenKey(stateKey(name, panel));
}

GameObject* HUD_Manager::Panel(const std::string& name, const std::string& panel) const {
    if (const MenuObjects* m = menu(name))
        for (const PanelObjects& p : m->panels)
            if (p.name == panel)
                return p.panel.get();
    return nullptr;
}

GameObject* HUD_Manager::Container(const std::string& name, const std::string& panel) const {
    if (const MenuObjects* m = menu(name))
        for (const PanelObjects& p : m->panels)
            if (p.name == panel)
                return p.container.get();
    return nullptr;
}

// Returns the oldest copy that is alive and not being destroyed. The pointer goes into the menus_
// vector, so it must not be kept across a CreateMenu or DestroyMenu.
HUD_Manager::MenuObjects* HUD_Manager::menu(const std::string& name) {
    for (MenuObjects& m : menus_)
        if (m.name == name && m.root && !m.root->destroying())
            return &m;
    return nullptr;
}

const HUD_Manager::MenuObjects* HUD_Manager::menu(const std::string& name) const {
    for (const MenuObjects& m : menus_)
        if (m.name == name && m.root && !m.root->destroying())
            return &m;
    return nullptr;
}

GameObject* HUD_Manager::Menu(const std::string& name) const {
    const MenuObjects* m = menu(name);
    return m ? m->root.get() : nullptr;
}

// Searches the objects collected at creation. Children added to the menu afterwards, such as rows,
// are not found here.
GameObject* HUD_Manager::Element(const std::string& name, const std::string& element) const {
    const MenuObjects* m = menu(name);
    if (!m)
        return nullptr;
    auto it = m->parts.find(element);
    return it == m->parts.end() ? nullptr : it->second.get();
}

// ---- Game HUD counters and looks ----

void HUD_Manager::ShowDistance(int32_t meters) {
    // Only the text is stored, so a call costs no lookup; the element changes at the next refresh.
    distanceText = GameManager::Digits4(meters);
}

void HUD_Manager::ShowCoins(int32_t coins) {
    coinText = GameManager::Digits3(coins);
}

void HUD_Manager::ShowGems(int32_t gems) {
    gemText = GameManager::Digits3(gems);
}

void HUD_Manager::SetHudTrigger(const std::string& trigger) {
    // The list only grows here, and names without a timed look are recorded too. A repeated "Hit"
    // or "ShowPerfect" sets its timer back to the full time instead of adding to it.
    hudTriggers.push_back(trigger);
    if (trigger == "Hit")
        hitLeft_ = kHitFlashSeconds;
    else if (trigger == "ShowPerfect")
        perfectLeft_ = kPerfectSeconds;
}

void HUD_Manager::ShowControls(int32_t type, int32_t side) {
    // An unknown type leaves everything as it was, while an unknown side is ignored on its own:
    // (1, 5) switches to the big buttons and keeps the previous side.
    if (type != 0 && type != 1)
        return;
    controlsType = type;
    if (side == 0 || side == 1)
        controlsSide = side;
    Refresh();
}

void HUD_Manager::SetJumpHold(bool hold) {
    jumpHold = hold;
    Refresh();
}

// Reads the screen rather than the member: the first jump button active in the hierarchy decides,
// and one without a "Hold" child reads as false. The member answers only if no jump button is
// visible.
bool HUD_Manager::JumpHold() const {
    for (const Layout& l : kLayouts) {
        GameObject* button = Element(kGameHud, l.jump);
        if (button && button->activeInHierarchy()) {
            GameObject* hold = button->findChild("Hold");
            return hold && hold->activeSelf();
        }
    }
    return jumpHold;
}

// ---- Revive and game over ----

std::string HUD_Manager::SeedLine(int32_t seed) {
    return TranslateManager::GetString("seed") + ": " + std::to_string(seed);
}

void HUD_Manager::ShowGameOverTotals(int32_t gems, int32_t coins, int32_t distance, int32_t seed) {
    // Nothing is refreshed here, so the totals can be set before it is known whether the run is a
    // record.
    gameOverGems = GameManager::Digits4(gems);
    gameOverCoins = GameManager::Digits4(coins);
    gameOverDistance = GameManager::Digits4(distance);
    SetSeedLine(seed);
}

void HUD_Manager::ShowGameOver(int32_t gems, int32_t coins, int32_t distance, int32_t seed,
                               bool record) {
    ShowGameOverTotals(gems, coins, distance, seed);
    ShowRecordPanel(record);
    // Cleared before the refresh, which starts the effects at once if the record panel applies and
    // the menu is already open. If it is still closed, a later refresh starts them.
    recordEffectsPlayed_ = false;
    Refresh();
}

void HUD_Manager::PlayRecordParticles() {
    GameObject* panel = Element(kGameOverMenu, "recordPanel");
    if (!panel)
        return;
    // A std::function rather than a plain lambda, because the walk calls itself for each child. It
    // captures by reference, which is fine as it does not outlive this call.
    std::function<void(GameObject*)> play = [&](GameObject* g) {
        for (HudBurst* b : g->getComponents<HudBurst>())
            b->play();
        for (size_t i = 0; i < g->childCount(); ++i)
            play(g->child(i));
    };
    play(panel);
    recordEffectsPlayed_ = true;
}

// ---- Values onto the screens ----

void HUD_Manager::lateUpdate() {
    // Unscaled time keeps the flashes and fades running at real speed when game time is slowed or
    // stopped.
    const float dt = Time::unscaledDeltaTime();
    hitLeft_ = std::max(0.0f, hitLeft_ - dt);
    perfectLeft_ = std::max(0.0f, perfectLeft_ - dt);
    const bool sign = hudBools.count("Sign") && hudBools.at("Sign");
    // Moves towards 1 while "Sign" is on and towards 0 otherwise. At a rate of 4 a full fade takes
    // 0.25 s; a frame of 0.05 s changes the opacity by 0.2. Turning the sign off halfway fades
    // back from the current value without a jump.
    signAlpha_ = std::clamp(signAlpha_ + (sign ? dt : -dt) * kSignFadeRate, 0.0f, 1.0f);
    Refresh();
}

void HUD_Manager::Refresh() {
    for (MenuObjects& m : menus_) {
        const std::string& name = m.name;
        GameObject* root = m.root.get();
        if (!root)
            continue;
        // The game-over menu's record effects follow the panel even while the menu is hidden.
        if (name == kGameOverMenu && !recordPanel)
            recordEffectsPlayed_ = false;
        // A hidden menu shows nothing: it is written when it opens (SetState refreshes, and so
        // does every frame's late update).
        if (!root->activeInHierarchy())
            continue;
        // Menus with other names have no values written here.
        if (name == kGameHud)
            refreshHud(m);
        else if (name == kPauseMenu)
            refreshPause(m);
        else if (name == kReviveMenu)
            refreshRevive(m);
        else if (name == kGameOverMenu)
            refreshGameOver(m);
    }
}

void HUD_Manager::refreshHud(MenuObjects& m) {
    auto part = [&m](size_t slot) -> GameObject* { return m.slots[slot].get(); };
    setTextIfChanged(part(kDistanceText), distanceText);
    setTextIfChanged(part(kCoinText), coinText);
    setTextIfChanged(part(kGemText), gemText);
    setInteractableIfChanged(part(kPauseButton), pauseButtonInteractable);
    setActive(part(kPlayButtonContainer), playButtonContainerShown);
    setInteractableIfChanged(part(kPlayButton), playButtonInteractable);
    GameObject* videoContainer = part(kReviveVideoContainer);
    // The button is enabled only on the step from hidden to shown, so this test must precede the
    // setActive below. Enabling it on every refresh would undo a disabling made while the
    // container is visible.
    if (videoContainer && reviveVideoContainerShown && !videoContainer->activeSelf())
        setInteractableIfChanged(part(kAdvertReviveButton), true);
    setActive(videoContainer, reviveVideoContainerShown);

    setActive(part(kSmallButtonsContainer), controlsType == 0);
    setActive(part(kBigButtonsContainer), controlsType == 1);
    // Serves as both the flash's opacity and its visibility: 1 right after the trigger, 0.5 with
    // 0.15 s left, and hidden at 0.
    const float hit = hitLeft_ / kHitFlashSeconds;
    for (size_t i = 0; i < 4; ++i) {
        const Layout& l = kLayouts[i];
        // Containers of the size not shown keep their last state. The hold and hit looks below are
        // written for all four layouts, so switching layouts shows the right look immediately.
        if (l.type == controlsType)
            setActive(part(kLayoutContainer + i), l.side == controlsSide);
        setActive(part(kLayoutHold + i), jumpHold);
        GameObject* flash = part(kLayoutHit + i);
        setActive(flash, hit > 0);
        setGroupIfChanged(flash, hit);
    }

    auto cinetic = hudBools.find("Cinetic");
    const bool cinematic = cinetic != hudBools.end() && cinetic->second;
    GameObject* petPicture = part(kPetImage);
    setActive(petPicture, cinematic);
    // The cinematic's picture comes from the "general" bundle; its name shows only without one.
    if (cinematic && petPicture)
        if (const AssetBundle_Manager* bundles = AssetBundle_Manager::instance.get())
            if (GameObject* label = petPicture->findChild("Label"))
                label->setActive(!bundles->PictureFromGeneral(petPicture->getComponent<UiImage>()));

    GameObject* banner = part(kZoneBanner);
    // Activated before the zone text is checked, since that check depends on whether its parents
    // are active.
    setActive(banner, signAlpha_ > 0);
    setGroupIfChanged(banner, signAlpha_);
    // The banner's text is translated only while it can be seen: it is written before the
    // frame that shows it.
    GameObject* zone = part(kZoneText);
    if (zone && zone->activeInHierarchy())
        setTextIfChanged(zone, TranslateManager::GetString(zoneText));

    GameObject* perfect = part(kPerfectText);
    // Hidden once the time has run out; the values below are then still written, with an opacity
    // of 0 and the settled size.
    setActive(perfect, perfectLeft_ > 0);
    if (perfect) {
        // Pops in large, settles, then fades out over its last third.
        const float t = 1 - perfectLeft_ / kPerfectSeconds;
        // With 1.2 s in total the last third is 0.4 s: the opacity is held at 1 until then, and is
        // 0.5 with 0.2 s left.
        setGroupIfChanged(perfect, std::clamp(perfectLeft_ / (kPerfectSeconds / 3), 0.0f, 1.0f));
        // The size falls from 96 to 64 during the first sixth of the time: it is 80 after 0.1 s,
        // and from 0.2 s on the max holds it at 64.
        if (UiText* text = perfect->getComponent<UiText>())
            text->fontSize = 64 * (1 + 0.5f * std::max(0.0f, 1 - t * 6));
    }
}

void HUD_Manager::refreshPause(MenuObjects& m) {
    // One group switches all its buttons together; the opacity is kept at 1 whether or not they
    // can be pressed.
    setGroupIfChanged(m.slots[kPauseButtons].get(), 1, restartButtonsInteractable);
}

void HUD_Manager::refreshRevive(MenuObjects& m) {
    auto part = [&m](size_t slot) -> GameObject* { return m.slots[slot].get(); };
    setActive(part(kReviveVideoButton), reviveVideoOffer);
    setActive(part(kFreeReviveButton), reviveDevButton);
    GameObject* countdown = part(kReviveCountdown);
    setActive(countdown, reviveCountdownShown);
    if (UiSlider* s = countdown ? countdown->getComponent<UiSlider>() : nullptr)
        s->setValue(std::clamp(reviveCountdownFill, 0.0f, 1.0f), false);
    setTextIfChanged(part(kReviveGemsPriceText), std::to_string(HUDButtons::ResurrectionGemCost()));
    // Without a data manager the total keeps the text it had.
    if (DataManager* data = DataManager::instance.get())
        setTextIfChanged(part(kReviveGemsTotalText),
                         std::to_string(data->firebaseGameData.totalGems));
}

void HUD_Manager::refreshGameOver(MenuObjects& m) {
    auto part = [&m](size_t slot) -> GameObject* { return m.slots[slot].get(); };
    setTextIfChanged(part(kGameOverGemsText), gameOverGems);
    setTextIfChanged(part(kGameOverCoinsText), gameOverCoins);
    setTextIfChanged(part(kGameOverDistanceText), gameOverDistance);
    setTextIfChanged(part(kSeedText), seedLine);
    // Exactly one of the two panels is wanted at a time. They are switched before the effects are
    // started, so the bursts play on a panel that has already been activated.
    setActive(part(kNormalPanel), !recordPanel);
    setActive(part(kRecordPanel), recordPanel);
    setGroupIfChanged(part(kGameOverButtons), 1, restartButtonsInteractable);
    // Starts the effects once per opening: PlayRecordParticles sets the flag that stops the next
    // frame's refresh from starting them again. The open check matters because a closing menu is
    // still active, and still refreshed, until its delayed hide.
    if (recordPanel && !recordEffectsPlayed_ && !m.panels.empty() && m.panels.front().look &&
        m.panels.front().look->Open())
        PlayRecordParticles();
}

}  // namespace tobrin
