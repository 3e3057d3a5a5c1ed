#pragma once
// Small lookups shared by the GameManager's files (one class over several files): the
// managers it reaches most often and the two HUD steps of a run's bring-up.
#include <string>

#include "boot/AssetBundle_Manager.h"
#include "boot/SceneController.h"
#include "ui/HUD_Manager.h"

namespace tobrin::game_manager {

inline HUD_Manager* hud() {
    return HUD_Manager::instance.get();
}
inline AssetBundle_Manager* bundles() {
    return AssetBundle_Manager::instance.get();
}
inline SceneController* scenes() {
    return SceneController::instance.get();
}

inline void slider(float value, const std::string& text) {
    if (SceneController* sc = scenes())
        sc->UpdateLoadSlider(value, text);
}

// A menu's state operation, by the menu's name (the rules of its operation apply).
inline void menuState(const char* menu, bool open) {
    if (HUD_Manager* h = hud(); h && !h->MenuState(menu, open))
        h->SetState(menu, open);
}

}  // namespace tobrin::game_manager
