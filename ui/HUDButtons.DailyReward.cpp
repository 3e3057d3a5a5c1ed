// HUDButtons: the daily reward menu's buttons and the main menu's button that opens it.
#include "audio/SoundManager.h"
#include "economy/DailyRewardManager.h"
#include "platform/core/GameObject.h"
#include "ui/HUDButtons.Shared.h"

namespace tobrin {
using namespace platform;
using namespace hud_buttons;

namespace {
DailyRewardManager* daily() {
    return DailyRewardManager::instance.get();
}
}  // namespace

void HUDButtons::registerDailyReward() {
    const std::string& name = gameObject()->name();
    if (name == "Daily Reward Menu" || name == "Daily Reward Menu(Clone)") {
        dailyRewardMenuInstance = this;
        DailyRewardManager::dailyRewardScreen = gameObject();
    } else if (name == "Main Menu - Panel" || name == "Main Menu - Panel(Clone)") {
        DailyRewardManager::mainMenuScreen = gameObject();
    }
    handle("MainMenu_DailyReward", &HUDButtons::MainMenu_DailyReward);
    handle("DailyRewardMenu_ClaimButton", &HUDButtons::DailyRewardMenu_ClaimButton);
    handle("DailyRewardMenu_ExitButton", &HUDButtons::DailyRewardMenu_ExitButton);
}

void HUDButtons::OpenDailyReward() {
    sound("HudButtonPress");
    HUD_Manager* h = hud();
    DailyRewardManager* d = daily();
    if (d) {
        // The player opened it himself: the first pass of the scene must not open or close
        // it again on its own.
        d->first = false;
        d->CallOpenRewardPanel();
    }
    if (h)
        h->DailyRewardState(true);
}

void HUDButtons::CloseDailyReward() {
    if (HUD_Manager* h = hud())
        h->DailyRewardState(false);
    sound("HudReturnPress");
}

void HUDButtons::MainMenu_DailyReward() {
    OpenDailyReward();
}

void HUDButtons::DailyRewardMenu_ClaimButton() {
    if (DailyRewardManager* d = daily())
        d->CallClaimReward();
}

void HUDButtons::DailyRewardMenu_ExitButton() {
    CloseDailyReward();
}

}  // namespace tobrin
