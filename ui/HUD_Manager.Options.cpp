/*
 * Flips the player's control scheme, keeps the options menu's button text in step with it, and
 * replays the cutscene. The live PlayerController holds the setting when there is one; otherwise
 * the saved local data does. SwapInput writes to whichever of the two exist and then calls
 * UpdateInputButton, which reads the setting back in the same order, so the text shows what was
 * just stored.
 */
#include "ui/HUD_Manager.h"
#include "boot/AssetBundle_Manager.h"
#include "platform/base/Log.h"
#include "platform/core/GameObject.h"
#include "platform/core/Routine.h"
#include "platform/core/Template.h"
#include "platform/ui/Ui.h"
#include "player/PlayerController.h"
#include "services/DataManager.h"
#include "ui/HUDButtons.h"
#include "ui/PersistentManager.h"
#include "ui/TranslateText.h"

namespace tobrin {
using namespace platform;

void HUD_Manager::SwapInput() {
    PlayerController* runner = PlayerController::instance.get();
    DataManager* data = DataManager::instance.get();
    int32_t type = runner ? static_cast<int32_t>(runner->controlsType)
                          : (data ? data->localData.controlsType : 0);
    // Steps between the two values 0 and 1: 0 gives 1, while 1 would give 2, which is over 1 and
    // wraps to 0. A stored value above 1 also falls back to 0.
    type = type + 1 > 1 ? 0 : type + 1;
    if (runner)
        runner->controlsType = static_cast<PlayerController::ControlsType>(type);
    if (data) {
        data->localData.controlsType = type;
        data->Local_Save();
    }
    UpdateInputButton();
}

void HUD_Manager::UpdateInputButton() {
    HUDButtons* options = HUDButtons::optionsMenuInstance.get();
    if (!options)
        return;
    const PlayerController* runner = PlayerController::instance.get();
    const DataManager* data = DataManager::instance.get();
    const int32_t type = runner ? static_cast<int32_t>(runner->controlsType)
                                : (data ? data->localData.controlsType : 0);
    GameObject* text = Ui::findObject(options->gameObject(), "inputText");
    TranslateText* t = text ? text->getComponent<TranslateText>() : nullptr;
    if (!t)
        return;
    t->textTag = type == 1 ? "options_BigButtons" : "options_SmallButtons";
    t->UpdateText();
}

Routine HUD_Manager::Cutscene() {
    // The replay is the boot cutscene again; the scene does not change.
    PersistentManager* pm = PersistentManager::instance.get();
    if (!pm) {
        Log::warning("Cutscene: no persistent manager");
        co_return;
    }
    co_await pm->PlayCutscene();
}

}  // namespace tobrin
