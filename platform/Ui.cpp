/*
 * Registers the interface components under fixed names and finds objects by name in a tree.
 * Templates refer to a type by the string given here, so changing one breaks the templates that
 * use it.
 */
#include "platform/Ui.h"

#include "platform/Canvas.h"
#include "platform/CanvasGroup.h"
#include "platform/Template.h"
#include "platform/UiButton.h"
#include "platform/UiImage.h"
#include "platform/UiInputField.h"
#include "platform/UiRect.h"
#include "platform/UiScrollView.h"
#include "platform/UiScrollbar.h"
#include "platform/UiSlider.h"
#include "platform/UiText.h"
#include "platform/UiToggle.h"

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

// Searches the root first, then each child's whole subtree in turn. Among duplicates the first in
// that order wins, even if another lies nearer the root. Active state is not checked.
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
