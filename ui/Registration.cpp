#include "ui/Registration.h"

#include "economy/AchievementsManager.h"
#include "ui/AchievementContent.h"
#include "ui/CutsceneManager.h"
#include "ui/HUDButtons.h"
#include "ui/HUD_Manager.h"
#include "ui/MainMenuTotals.h"
#include "ui/SmallWidgets.h"
#include "ui/TranslateManager.h"

namespace tobrin {

void RegisterUiTypes() {
    static bool done = false;
    if (done)
        return;
    done = true;
    // The interface controls of the platform layer come with them.
    HUD_Manager::registerTypes();
    AchievementContent::registerType();
    MainMenuTotals::registerType();
    CutsceneManager::registerTypes();
    RegisterOptionsTypes();
    // The achievements speak through the interface: their texts and the main menu's marker.
    AchievementsManager::translate = &TranslateManager::GetString;
    AchievementsManager::markerRefresh = [] {
        if (HUDButtons* mainMenu = HUDButtons::mainMenuPanelInstance.get())
            mainMenu->AchievementWarningCheck();
    };
    RegisterSocialTypes();
}

}  // namespace tobrin
