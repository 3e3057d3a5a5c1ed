// The keyboard keys of the runner's two actions, and their names in the settings file.
#include <utility>

#include "player/PlayerController.h"
#include "services/DataManager.h"

namespace tobrin {
using platform::Key;

namespace {

// Read in both directions: KeyName goes from key to text, KeyByName from text to key. The texts
// are what the settings hold, so changing one makes bindings saved under the old text unreadable,
// and they fall back to the default key.
constexpr std::pair<Key, const char*> kKeyNames[] = {
    {Key::Space, "Space"},
    {Key::Return, "Return"},
    {Key::Escape, "Escape"},
    {Key::Backspace, "Backspace"},
    {Key::Delete, "Delete"},
    {Key::Tab, "Tab"},
    {Key::Left, "Left"},
    {Key::Right, "Right"},
    {Key::Up, "Up"},
    {Key::Down, "Down"},
    {Key::Home, "Home"},
    {Key::End, "End"},
    {Key::LeftShift, "LeftShift"},
    {Key::RightShift, "RightShift"},
    {Key::LeftControl, "LeftControl"},
    {Key::RightControl, "RightControl"},
    {Key::A, "A"},
    {Key::B, "B"},
    {Key::C, "C"},
    {Key::D, "D"},
    {Key::E, "E"},
    {Key::F, "F"},
    {Key::G, "G"},
    {Key::H, "H"},
    {Key::I, "I"},
    {Key::J, "J"},
    {Key::K, "K"},
    {Key::L, "L"},
    {Key::M, "M"},
    {Key::N, "N"},
    {Key::O, "O"},
    {Key::P, "P"},
    {Key::Q, "Q"},
    {Key::R, "R"},
    {Key::S, "S"},
    {Key::T, "T"},
    {Key::U, "U"},
    {Key::V, "V"},
    {Key::W, "W"},
    {Key::X, "X"},
    {Key::Y, "Y"},
    {Key::Z, "Z"},
    {Key::Alpha0, "Alpha0"},
    {Key::Alpha1, "Alpha1"},
    {Key::Alpha2, "Alpha2"},
    {Key::Alpha3, "Alpha3"},
    {Key::Alpha4, "Alpha4"},
    {Key::Alpha5, "Alpha5"},
    {Key::Alpha6, "Alpha6"},
    {Key::Alpha7, "Alpha7"},
    {Key::Alpha8, "Alpha8"},
    {Key::Alpha9, "Alpha9"},
    {Key::F1, "F1"},
    {Key::F2, "F2"},
    {Key::F3, "F3"},
    {Key::F4, "F4"},
    {Key::F5, "F5"},
    {Key::F6, "F6"},
    {Key::F7, "F7"},
    {Key::F8, "F8"},
    {Key::F9, "F9"},
    {Key::F10, "F10"},
    {Key::F11, "F11"},
    {Key::F12, "F12"},
};

// Gates the stored and the default keys alike: on other devices both actions end up as Key::None.
bool keyboardDevice() {
    const DataManager::Device d = DataManager::GetDevice();
    return d == DataManager::Device::Editor || d == DataManager::Device::Windows;
}

// The device is tested before the settings, so a stored key has no effect where there is no
// keyboard. An unknown or empty name becomes Key::None, which is not bindable, and so yields the
// fallback. On Windows a stored jump key "J" gives J, while "Return" is a known name but not
// bindable and gives N.
Key bound(const std::string& (*stored)(const LocalData&), Key fallback) {
    if (!keyboardDevice())
        return Key::None;
    if (const DataManager* data = DataManager::instance.get()) {
        const Key k = PlayerController::KeyByName(stored(data->localData));
        if (PlayerController::Bindable(k))
            return k;
    }
    return fallback;
}

}  // namespace

Key PlayerController::DefaultJumpKey() {
    switch (DataManager::GetDevice()) {
        case DataManager::Device::Editor:
            return Key::Space;
        case DataManager::Device::Windows:
            return Key::N;
        default:
            return Key::None;
    }
}

Key PlayerController::DefaultDashKey() {
    switch (DataManager::GetDevice()) {
        case DataManager::Device::Editor:
            return Key::X;
        case DataManager::Device::Windows:
            return Key::M;
        default:
            return Key::None;
    }
}

// The lambda captures nothing, so it converts to the function pointer bound takes. Its written
// return type is needed: without it the lambda would return a copy and no longer match.
Key PlayerController::JumpKey() {
    return bound([](const LocalData& l) -> const std::string& { return l.jumpKey; },
                 DefaultJumpKey());
}

Key PlayerController::DashKey() {
    return bound([](const LocalData& l) -> const std::string& { return l.dashKey; },
                 DefaultDashKey());
}

// A key outside the table gives an empty text, which KeyByName turns back into Key::None.
std::string PlayerController::KeyName(Key key) {
    for (const auto& [k, name] : kKeyNames)
        if (k == key)
            return name;
    return "";
}

// The match is exact, including case: "space" is not "Space".
Key PlayerController::KeyByName(std::string_view name) {
    if (name.empty())
        return Key::None;
    for (const auto& [k, n] : kKeyNames)
        if (name == n)
            return k;
    return Key::None;
}

// Escape, Return and Tab have names in the table but are refused here, so a settings file that
// names them gets the default key.
bool PlayerController::Bindable(Key key) {
    return key != Key::None && key != Key::Count && key != Key::Escape && key != Key::Return &&
           key != Key::Tab;
}

}  // namespace tobrin
