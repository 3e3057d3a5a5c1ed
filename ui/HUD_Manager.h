#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Object.h"

namespace tobrin {

// The menu manager. For now it keeps which menus exist and which are open, and the few HUD
// values the run writes; the menus built from templates arrive with the menu manager.
class HUD_Manager : public platform::Component {
public:
    PLATFORM_COMPONENT(HUD_Manager, platform::Component)

    static inline platform::Ref<HUD_Manager> instance;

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
    bool jumpHold = false;        // the "Hold" look of the shown jump buttons
    int32_t controlsType = 0;     // the layout shown: 0 small buttons, 1 big buttons
    int32_t controlsSide = 0;     // the runner's side value: 1 shows the dash-right containers
    std::map<std::string, bool> hudBools;  // animation bools of the game HUD ("Sign")
    std::string zoneText;                  // the zone banner's text
    // Revive menu.
    bool reviveVideoOffer = false;
    bool reviveDevButton = false;
    bool reviveCountdownShown = false;
    float reviveCountdownFill = 1;
    // Game-over menu: the three totals in four-digit form, the seed line, which panel.
    std::string gameOverGems, gameOverCoins, gameOverDistance, seedLine;
    bool recordPanel = false;

    void awake() override { instance = this; }

    void CreateMenu(const std::string& menu, const std::string& bundle) {
        (void)bundle;
        createdMenus.insert(menu);
    }
    void DestroyMenu(const std::string& menu) {
        createdMenus.erase(menu);
        menuStates.erase(menu);
    }
    void SetState(const std::string& menu, bool open) { menuStates[menu] = open; }
    bool IsOpen(const std::string& menu) const {
        auto it = menuStates.find(menu);
        return it != menuStates.end() && it->second;
    }
    void SetHudTrigger(const std::string& trigger) { hudTriggers.push_back(trigger); }
    void ShowControls(int32_t type, int32_t side) {
        controlsType = type;
        controlsSide = side;
    }
};

}  // namespace tobrin
