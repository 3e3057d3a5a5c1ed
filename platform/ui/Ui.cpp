/*
 * Registers the interface's component types under their names, and finds an object by name in a
 * tree.
 */
#include "platform/ui/Ui.h"

#include "platform/core/Template.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiInputField.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiScrollView.h"
#include "platform/ui/UiScrollbar.h"
#include "platform/ui/UiSlider.h"
#include "platform/ui/UiText.h"
#include "platform/ui/UiToggle.h"

namespace platform {

void Ui::registerTypes() {
    ComponentRegistry::add<Canvas>("Canvas");
    ComponentRegistry::add<CanvasGroup>("CanvasGroup");
    ComponentRegistry::add<UiRect>("UiRect");
    ComponentRegistry::add<UiImage>("UiImage");
    ComponentRegistry::add<UiText>("UiText");
    ComponentRegistry::add<UiButton>("UiButton");
    ComponentRegistry::add<UiToggle>("UiToggle");
    ComponentRegistry::add<UiSlider>("UiSlider");
    ComponentRegistry::add<UiScrollbar>("UiScrollbar");
    ComponentRegistry::add<UiScrollView>("UiScrollView");
    ComponentRegistry::add<UiInputField>("UiInputField");
}

// Searches depth first, each object before its children, and the first match wins: of two objects
// with the same name, the one in the earlier branch is returned, even if the other lies nearer the
// root. Inactive objects are found too. A null root or no match gives null.
GameObject* Ui::findObject(GameObject* root, std::string_view name) {
    if (!root)
        return nullptr;
    if (root->name() == name)
        return root;
    for (size_t i = 0; i < root->childCount(); ++i)
        if (GameObject* g = findObject(root->child(i), name))
            return g;
    return nullptr;
}

}  // namespace platform
