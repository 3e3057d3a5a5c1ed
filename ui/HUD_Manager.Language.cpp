#include "ui/HUD_Manager.h"

namespace tobrin {

// First cut: one language.
void HUD_Manager::SwapLanguage() {}
void HUD_Manager::UpdateLanguageButton() {}

}  // namespace tobrin
