#include "ui/HUD_Manager.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiText.h"
#include "services/DataManager.h"
#include "ui/HUDButtons.h"
#include "ui/TranslateManager.h"
#include "ui/TranslateText.h"

namespace tobrin {
using namespace platform;

// The options screen's language button: the next language file, after the last the first.
void HUD_Manager::SwapLanguage() {
    TranslateManager* tm = TranslateManager::instance.get();
    if (!tm || tm->GetLanguagesLength() == 0)
        return;
    tm->currentLangIndex = (tm->currentLangIndex + 1) % tm->GetLanguagesLength();
    const std::string language = tm->GetLanguageByIndex(tm->currentLangIndex);
    if (DataManager* dm = DataManager::instance.get())
        dm->localData.language = language;
    tm->SetLanguage(language);
    UpdateLanguageButton();
}

// The options screen names the current language in that language.
void HUD_Manager::UpdateLanguageButton() {
    TranslateManager* tm = TranslateManager::instance.get();
    HUDButtons* options = HUDButtons::optionsMenuInstance.get();
    if (!tm || !options)
        return;
    GameObject* label = Ui::findObject(options->gameObject(), "languageText");
    if (!label)
        return;
    const std::string language = tm->GetLanguageByIndex(tm->currentLangIndex);
    // A translated label keeps the current language as its key, so that reopening the screen
    // or the next language change writes the same name.
    if (TranslateText* translated = label->getComponent<TranslateText>())
        translated->textTag = language;
    if (UiText* t = label->getComponent<UiText>())
        t->text = TranslateManager::GetString(language);
}

}  // namespace tobrin
