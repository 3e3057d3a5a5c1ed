#pragma once
// Lookups shared by the HUDButtons files (one class, one file per menu).
#include "audio/SoundManager.h"
#include "core/GameManager.h"
#include "player/PlayerController.h"
#include "ui/HUDButtons.h"
#include "ui/HUD_Manager.h"

namespace tobrin::hud_buttons {

inline GameManager* run() {
    return GameManager::instance.get();
}
inline HUD_Manager* hud() {
    return HUD_Manager::instance.get();
}
// The runner, unless recorded input is being replayed: then the run buttons are ignored.
inline PlayerController* runner() {
    return HUDButtons::ReplayingInput() ? nullptr : PlayerController::instance.get();
}

// A menu button's sound at full volume.
inline void sound(const char* clip) {
    if (SoundManager* s = SoundManager::instance.get())
        s->PlaySound(clip, 1, 0);
}

}  // namespace tobrin::hud_buttons
