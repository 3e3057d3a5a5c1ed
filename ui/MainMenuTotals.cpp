/*
 * Compares three values of the game record with those last written and puts the changed ones on
 * their texts. update() compares each frame, while onEnable() and Refresh() force all three out.
 * These paths meet in show(), which does nothing while no DataManager exists.
 */
#include "ui/MainMenuTotals.h"

#include <cmath>

#include "core/GameManager.h"
#include "economy/StoreManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Template.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Ui.h"
#include "services/DataManager.h"

namespace tobrin {
using namespace platform;

namespace {

void write(UiText* t, const std::string& text) {
    if (t && t->text != text)
        t->text = text;
}

}  // namespace

void MainMenuTotals::registerType() {
    ComponentRegistry::add<MainMenuTotals>("MainMenuTotals");
}

void MainMenuTotals::lookUp() {
    if (lookedUp_)
        return;
    lookedUp_ = true;
    // The bar's texts sit anywhere in the menu, not only under this object.
    GameObject* root = gameObject();
    // Stops at the nearest object with a Canvas, or at the topmost one if there is none. The
    // search runs once, so a text missing then stays null and write() skips it.
    while (root->parent() && !root->getComponent<Canvas>())
        root = root->parent();
    coins_ = Ui::find<UiText>(root, "totalCoinsText");
    gems_ = Ui::find<UiText>(root, "totalGemsText");
    best_ = Ui::find<UiText>(root, "bestMetersText");
}

void MainMenuTotals::awake() {
    onMessage("Refresh", [this] { Refresh(); });
}

void MainMenuTotals::onEnable() {
    show(true);
}

void MainMenuTotals::update() {
    show(false);
}

void MainMenuTotals::Refresh() {
    show(true);
}

void MainMenuTotals::show(bool force) {
    const DataManager* data = DataManager::instance.get();
    if (!data)
        return;
    lookUp();
    const UserData& record = data->firebaseGameData;
    const int32_t best = static_cast<int32_t>(std::floor(record.totalDistance));
    // The shown values start at 0, so a record of 0 would compare equal and leave the text as
    // authored; the first pass is forced for that.
    force |= !written_;
    written_ = true;
    if (force || best != shownBest_) {
        shownBest_ = best;
        write(best_.get(), GameManager::Digits4(best));
    }
    // The store's count down or up is on screen: it writes the totals until it settles.
    const StoreManager* store = StoreManager::instance.get();
    // The best distance is already written above, and a forced call goes past this check and
    // writes even during a count.
    if (store && (store->adding || store->gainAdding) && !force)
        return;
    if (force || record.totalCoins != shownCoins_) {
        shownCoins_ = record.totalCoins;
        write(coins_.get(), GameManager::Digits4(record.totalCoins));
    }
    if (force || record.totalGems != shownGems_) {
        shownGems_ = record.totalGems;
        write(gems_.get(), GameManager::Digits4(record.totalGems));
    }
}

}  // namespace tobrin
