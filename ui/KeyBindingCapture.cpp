/*
 * Polls the keyboard in update while an action is waiting and writes the captured key's name into
 * DataManager's local data. Begin arms the wait; a stored key, Escape or a missing DataManager
 * ends it. PlayerController decides which keys qualify and supplies the current two, so the state
 * here is just the pending action and the first-frame flag.
 */
#include "ui/KeyBindingCapture.h"

#include "platform/base/Log.h"
#include "platform/input/Input.h"
#include "player/PlayerController.h"
#include "services/DataManager.h"

namespace tobrin {
using namespace platform;

void KeyBindingCapture::Begin(Action action) {
    waiting_ = action;
    firstFrame_ = true;
    if (changed)
        changed();
}

void KeyBindingCapture::Cancel() {
    if (waiting_ == Action::None)
        return;
    waiting_ = Action::None;
    if (changed)
        changed();
}

void KeyBindingCapture::update() {
    if (waiting_ == Action::None)
        return;
    // The press that asked for the binding is not the binding.
    if (firstFrame_) {
        firstFrame_ = false;
        return;
    }
    // Tested before the scan, so Escape cancels even if Bindable would accept it.
    if (Input::getKeyDown(Key::Escape)) {
        Cancel();
        return;
    }
    Key pressed = Key::None;
    for (int k = static_cast<int>(Key::None) + 1; k < static_cast<int>(Key::Count); ++k)
        if (Input::getKeyDown(static_cast<Key>(k)) &&
            PlayerController::Bindable(static_cast<Key>(k))) {
            pressed = static_cast<Key>(k);
            break;
        }
    if (pressed == Key::None)
        return;
    DataManager* data = DataManager::instance.get();
    if (!data) {
        Log::warning("KeyBindingCapture: no device settings to store the key in");
        Cancel();
        return;
    }
    const bool jump = waiting_ == Action::Jump;
    const Key other = jump ? PlayerController::DashKey() : PlayerController::JumpKey();
    // Read before either name is overwritten, because the swap still needs the old key. With jump
    // on A and dash on B, pressing B for jump stores B for jump and A for dash.
    const Key before = jump ? PlayerController::JumpKey() : PlayerController::DashKey();
    std::string& mine = jump ? data->localData.jumpKey : data->localData.dashKey;
    std::string& theirs = jump ? data->localData.dashKey : data->localData.jumpKey;
    mine = PlayerController::KeyName(pressed);
    if (pressed == other)
        theirs = PlayerController::KeyName(before);
    data->Local_Save();
    waiting_ = Action::None;
    if (changed)
        changed();
}

}  // namespace tobrin
