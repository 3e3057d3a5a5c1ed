#pragma once
#include <string_view>

#include "platform/core/GameObject.h"

namespace platform {

// Entry points of the interface layer: registers its component types for templates, and finds
// a menu's controls by object name, so that menus are built from content and not from code.
class Ui {
public:
    // "Canvas", "CanvasGroup", "UiRect", "UiImage", "UiText", "UiButton", "UiToggle",
    // "UiSlider", "UiScrollbar", "UiScrollView", "UiInputField".
    static void registerTypes();
    // The first object named `name` in `root`'s branch (root included, inactive ones too),
    // depth first.
    static GameObject* findObject(GameObject* root, std::string_view name);
    template <class T>
    static T* find(GameObject* root, std::string_view name) {
        GameObject* g = findObject(root, name);
        return g ? g->getComponent<T>() : nullptr;
    }
};

}  // namespace platform
