#include "boot/BundleSceneManager.h"

#include "boot/AssetBundle_Manager.h"
#include "boot/SceneController.h"
#include "platform/core/GameObject.h"
#include "platform/core/SingleInstance.h"
#include "platform/core/Template.h"
#include "platform/io/Bundle.h"
#include "platform/ui/UiText.h"
#include "platform/ui/UiToggle.h"

namespace tobrin {
using namespace platform;

void BundleSceneManager::awake() {
    claimInstance(instance, this, InstancePolicy::Overwrite);
    AssetBundle_Manager::bundleSceneOpen = true;
}

void BundleSceneManager::onDestroy() {
    if (instance.get() == this)
        AssetBundle_Manager::bundleSceneOpen = false;
}

void BundleSceneManager::start() {
    Refresh();
    if (UiText* t = loading.get())
        t->text.clear();
    if (UiToggle* t = toggle.get())
        if (const AssetBundle_Manager* abm = AssetBundle_Manager::instance.get())
            t->setIsOn(abm->canUnloadAssetBundle, false);
}

void BundleSceneManager::Refresh() {
    GameObject* list = container.get();
    const AssetBundle_Manager* abm = AssetBundle_Manager::instance.get();
    if (!list || !abm || !abm->store)
        return;
    for (size_t i = list->childCount(); i-- > 0;)
        GameObject::destroy(list->child(i));
    if (!textPrefab)
        return;
    for (Bundle* b : abm->store->loaded())
        if (GameObject* row = Templates::instantiate(textPrefab, Vec3{}, Vec3{}, list))
            if (UiText* text = row->getComponentInChildren<UiText>(true))
                text->text = b->name();
}

Routine BundleSceneManager::CallLoadBundle(std::string bundleName) {
    if (UiText* t = loading.get())
        t->text = "Loading " + bundleName + "...";
    if (AssetBundle_Manager* abm = AssetBundle_Manager::instance.get())
        co_await abm->LoadExampleBundle(bundleName);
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
