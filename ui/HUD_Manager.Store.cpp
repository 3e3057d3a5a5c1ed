// HUD_Manager: opening and closing the store menu.
#include "ui/HUD_Manager.h"
#include "boot/AssetBundle_Manager.h"
#include "economy/StoreManager.h"
#include "platform/core/Engine.h"
#include "platform/ui/Ui.h"
#include "services/FirebaseManager.h"

namespace tobrin {
using namespace platform;

namespace {

const char* const kStoreMenu = "Store Menu";

void setActive(GameObject* g, bool active) {
    if (g && g->activeSelf() != active)
        g->setActive(active);
}

}  // namespace

void HUD_Manager::StoreState(bool state) {
    StoreManager* store = StoreManager::instance.get();
    if (store) {
        // The flag is set before the menu changes state. Closing also returns the avatar section
        // to 0, so the next visit does not start where this one ended.
        store->inStore = state;
        if (!state)
            store->SetAvatarSection(0);
    }
    SetState(kStoreMenu, state);
    hubTakes(!state);
    if (Menu(kStoreMenu))
        startRoutine(LoadStore(state));
}

Routine HUD_Manager::LoadStore(bool state) {
    setActive(Element(kStoreMenu, "anonymousStore"), false);
    // The "avatar" bundle is released at once on closing, ahead of the pause, while the rows are
    // cleared after it.
    if (!state)
        if (AssetBundle_Manager* bundles = AssetBundle_Manager::instance.get())
            bundles->UnloadAssetBundle("avatar");
    co_await wait::realSeconds(0.4f);
    // The menu may have been destroyed during the pause; then there is nothing left to fill or
    // clear.
    if (!Menu(kStoreMenu))
        co_return;
    StoreManager* store = StoreManager::instance.get();
    if (state) {
        setActive(Element(kStoreMenu, "anonymousStore"), false);
        // The currency section's badge: the account must choose a new user name.
        const FirebaseManager* fb = FirebaseManager::instance.get();
        // Without a FirebaseManager the badge is switched off, so one left from before does not
        // linger.
        if (GameObject* b = Element(kStoreMenu, "storeSectionButton4"))
            setActive(Ui::findObject(b, "Image"), fb && fb->forceUsernameChange);
        // The container is made active before SetSection picks the first section, so that section
        // is set up in a visible store.
        setActive(Element(kStoreMenu, "storeContainer"), true);
        setActive(Element(kStoreMenu, "storeLoading"), false);
        if (store)
            store->SetSection(0);
    } else {
        if (store)
            store->BuyingNone();
        if (GameObject* rows = Element(kStoreMenu, "storeIconContainer"))
            for (size_t i = 0; i < rows->childCount(); ++i)
                GameObject::destroy(rows->child(i));
        // The reverse of opening: the store is left on its loading view, which the next opening
        // then shows until its own pause is over.
        setActive(Element(kStoreMenu, "storeContainer"), false);
        setActive(Element(kStoreMenu, "storeLoading"), true);
    }
}

}  // namespace tobrin
