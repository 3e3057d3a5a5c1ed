#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"

namespace platform {
class GameObject;
class TemplateAsset;
class UiText;
class UiToggle;
}  // namespace platform

namespace tobrin {

// The development scene "Bundle": lists the loaded bundles and loads and unloads them by hand.
// While it is open the bundle manager loads and unloads whatever its level says.
class BundleSceneManager : public platform::Component {
public:
    PLATFORM_COMPONENT(BundleSceneManager, platform::Component)

    static inline platform::Ref<BundleSceneManager> instance;
    static constexpr const char* kSceneName = "Bundle";
    // The scene, built from the "general" bundle's "Bundle Scene" (development builds).
    static void registerScene();
    static constexpr float kRowHeight = 30;  // the loaded list's rows
    static constexpr float kButtonWidth = 190, kButtonHeight = 48;
    static constexpr int kButtonColumns = 3;

    platform::TemplateAsset* buttonPrefab = nullptr;  // one load / unload button per bundle
    platform::Ref<platform::GameObject> buttons;

    platform::TemplateAsset* textPrefab = nullptr;  // one row per loaded bundle
    platform::Ref<platform::GameObject> container;
    platform::Ref<platform::UiText> loading;
    platform::Ref<platform::UiToggle> toggle;

    void awake() override;
    void start() override;
    void onDestroy() override;

    platform::Routine CallLoadBundle(std::string bundleName);
    void UnloadBundle(const std::string& bundleName);
    void ToggleSwap(bool temp);
    void Return();
    // Rebuilds the list of loaded bundles.
    void Refresh();
    // One button per bundle the game has: a press loads it, its X unloads it.
    void BuildButtons();
};

// The same scene's model buttons: the hero or his skins made from the "scene" bundle at the
// origin, as soon as the bundle can give them.
class BSManager : public platform::Component {
public:
    PLATFORM_COMPONENT(BSManager, platform::Component)

    static inline platform::Ref<BSManager> instance;

    void awake() override;
    void CallTobrinModel() { startRoutine(Create("TobrinRunner")); }
    void CallTobrinSkin() { startRoutine(Create("Tobrin_Skins")); }
    // Asks each frame until the template is there, then makes it.
    platform::Routine Create(std::string templateName);
};

}  // namespace tobrin
