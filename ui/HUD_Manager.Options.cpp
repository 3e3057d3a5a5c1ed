#include "ui/HUD_Manager.h"
#include "platform/core/Routine.h"

namespace tobrin {
using namespace platform;

// First cut: no options screen yet.
void HUD_Manager::SwapInput() {}
void HUD_Manager::UpdateInputButton() {}
Routine HUD_Manager::Cutscene() {
    co_return;
}

}  // namespace tobrin
