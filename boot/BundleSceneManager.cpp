/*
 * Builds and runs the development screen that lists the loaded bundles and loads or unloads them
 * by hand. registerScene stores a builder that makes the screen from a template in "general", adds
 * two components, finds the widgets by name and routes the screen's messages to the components.
 * While the manager lives, the shared bundleSceneOpen flag lets loads and unloads through. Button
 * presses go to AssetBundle_Manager, after which Refresh rebuilds the rows from what the store
 * holds.
 */
#include "boot/BundleSceneManager.h"

#include "boot/AssetBundle_Manager.h"
#include "boot/SceneController.h"
#include "platform/base/Log.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/SingleInstance.h"
#include "platform/core/Template.h"
#include "platform/io/Bundle.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiText.h"
#include "platform/ui/UiToggle.h"

namespace tobrin {
using namespace platform;

namespace {
constexpr const char* kHome = "general";  // always loaded: the scene can always be built

void place(GameObject* g, Vec2 at) {
    if (UiRect* r = g ? g->getComponent<UiRect>() : nullptr)
        r->anchoredPosition = at;
}
}  // namespace

void BundleSceneManager::registerScene() {
    SceneRegistry::add(kSceneName, [](Scene&) {
        const AssetBundle_Manager* abm = AssetBundle_Manager::instance.get();
        TemplateAsset* screen =
            abm ? abm->Load_GameObject_FromBundle("Bundle Scene", kHome) : nullptr;
        GameObject* root =
            screen ? Templates::instantiate(screen, Vec3{}, Vec3{}, nullptr) : nullptr;
        // A bare object stands in for a missing screen, so the components still have something to
        // sit on; the methods below check each widget before using it.
        if (!root) {
            Log::error("BundleSceneManager: no \"Bundle Scene\" in the \"general\" bundle");
            root = GameObject::create("Bundle Scene");
        }
        auto* m = root->addComponent<BundleSceneManager>();
        // The templates and widgets must be in place before start() runs, since it builds the
        // buttons and rows from them.
        m->textPrefab = abm ? abm->Load_GameObject_FromBundle("Bundle Row", kHome) : nullptr;
        m->buttonPrefab = abm ? abm->Load_GameObject_FromBundle("Bundle Button", kHome) : nullptr;
        m->container = Ui::findObject(root, "Container");
        m->buttons = Ui::findObject(root, "Buttons");
        m->loading = Ui::find<UiText>(root, "Loading");
        m->toggle = Ui::find<UiToggle>(root, "Toggle");
        auto* models = root->addComponent<BSManager>();
        m->onMessage("ToggleSwap", [m](const std::any& on) {
            // The pointer form of any_cast gives null for another type, so a message that carries
            // no bool is ignored instead of throwing.
            if (const bool* b = std::any_cast<bool>(&on))
                m->ToggleSwap(*b);
        });
        m->onMessage("Return", [m] { m->Return(); });
        m->onMessage("CallTobrinModel", [models] { models->CallTobrinModel(); });
        m->onMessage("CallTobrinSkin", [models] { models->CallTobrinSkin(); });
    });
}

void BundleSceneManager::awake() {
    claimInstance(instance, this, InstancePolicy::Overwrite);
    AssetBundle_Manager::bundleSceneOpen = true;
}

void BundleSceneManager::onDestroy() {
    // If a newer manager has taken over the instance, the old one's end must not clear the flag
    // under it.
    if (instance.get() == this)
        AssetBundle_Manager::bundleSceneOpen = false;
}

void BundleSceneManager::start() {
    BuildButtons();
    Refresh();
    if (UiText* t = loading.get())
        t->text.clear();
    // The toggle opens with the current flag, which is off after a full start-up load.
    if (UiToggle* t = toggle.get())
        if (const AssetBundle_Manager* abm = AssetBundle_Manager::instance.get())
            t->setIsOn(abm->canUnloadAssetBundle, false);
}

void BundleSceneManager::Refresh() {
    GameObject* list = container.get();
    const AssetBundle_Manager* abm = AssetBundle_Manager::instance.get();
    if (!list || !abm || !abm->store)
        return;
    // Runs from the last child down so that removals cannot shift an index still to be visited.
    for (size_t i = list->childCount(); i-- > 0;)
        GameObject::destroy(list->child(i));
    if (!textPrefab)
        return;
    float y = 0;
    for (Bundle* b : abm->store->loaded())
        if (GameObject* row = Templates::instantiate(textPrefab, Vec3{}, Vec3{}, list)) {
            place(row, {0, y});
            // Moves down only after a row was made, so a failed one leaves no gap.
            y -= kRowHeight;
            if (UiText* text = row->getComponentInChildren<UiText>(true))
                text->text = b->name();
        }
}

void BundleSceneManager::BuildButtons() {
    GameObject* grid = buttons.get();
    const AssetBundle_Manager* abm = AssetBundle_Manager::instance.get();
    if (!grid || !buttonPrefab || !abm)
        return;
    const float gap = 12;
    // Centres the grid on x = 0: three columns, for example, would sit at minus one, zero and plus
    // one step of width plus gap.
    const float left = -(kButtonColumns - 1) * (kButtonWidth + gap) / 2;
    int i = 0;
    for (const std::string& name : abm->assetBundles) {
        GameObject* b = Templates::instantiate(buttonPrefab, Vec3{}, Vec3{}, grid);
        if (!b)
            continue;
        place(b, {left + static_cast<float>(i % kButtonColumns) * (kButtonWidth + gap),
                  -static_cast<float>(i / kButtonColumns) * (kButtonHeight + gap)});
        // Counts only the buttons that were made, so a failed one does not leave an empty cell.
        ++i;
        b->setName("Bundle " + name);
        if (UiText* t = Ui::find<UiText>(b, "Name"))
            t->text = name;
        if (UiButton* load = Ui::find<UiButton>(b, "Load"))
            load->onClick([this, name] { startRoutine(CallLoadBundle(name)); });
        if (UiButton* unload = Ui::find<UiButton>(b, "Unload"))
            unload->onClick([this, name] { UnloadBundle(name); });
    }
}

Routine BundleSceneManager::CallLoadBundle(std::string bundleName) {
    if (UiText* t = loading.get())
        t->text = "Loading " + bundleName + "...";
    if (AssetBundle_Manager* abm = AssetBundle_Manager::instance.get())
        co_await abm->LoadExampleBundle(bundleName);
    // Runs whether or not the load went through, so the list shows what is really in the store.
    Refresh();
    if (UiText* t = loading.get())
        t->text.clear();
}

void BundleSceneManager::UnloadBundle(const std::string& bundleName) {
    if (AssetBundle_Manager* abm = AssetBundle_Manager::instance.get())
        abm->UnloadAssetBundle(bundleName);
    Refresh();
}

void BundleSceneManager::ToggleSwap(bool temp) {
    // While this scene is open, unloading is allowed whatever this flag says; the choice takes
    // effect once the scene has closed.
    if (AssetBundle_Manager* abm = AssetBundle_Manager::instance.get())
        abm->canUnloadAssetBundle = temp;
}

void BundleSceneManager::Return() {
    if (SceneController* sc = SceneController::instance.get())
        sc->FadeAndLoadScene("Login");
}

void BSManager::awake() {
    claimInstance(instance, this, InstancePolicy::Overwrite);
}

// Tries once a frame until the "scene" bundle is loaded and yields the template, then makes one
// instance and ends. The manager is fetched anew on each pass, so it may appear or change during
// the wait.
Routine BSManager::Create(std::string templateName) {
    for (;;) {
        const AssetBundle_Manager* abm = AssetBundle_Manager::instance.get();
        if (TemplateAsset* t =
                abm ? abm->Load_GameObject_FromBundle(templateName, "scene") : nullptr) {
            Templates::instantiate(t, Vec3{}, Vec3{}, nullptr);
            co_return;
        }
        co_await wait::nextFrame();
    }
}

}  // namespace tobrin
