/*
 * Ties a placed item to the lists of the power-up manager. SetItem enters the name in the scene
 * and cooldown lists, settles which power-up is granted and shows the look. Pickup activates that
 * power-up once, and onDestroy takes the name out of the scene list if the item was not picked.
 */
#include "level/GameItem.h"

#include <algorithm>

#include "audio/SoundManager.h"
#include "core/GameManager.h"
#include "platform/base/Log.h"
#include "platform/core/GameObject.h"
#include "platform/core/Template.h"
#include "powerups/PowerUpManager.h"

namespace tobrin {
using namespace platform;

namespace {
const char* const kSkull = "Skull";
}  // namespace

void GameItem::registerType() {
    ComponentRegistry::add<GameItem>("GameItem");
}

void GameItem::SetItem(const std::string& item) {
    PowerUpManager* p = PowerUpManager::instance.get();
    if (!p) {
        Log::warning("GameItem: no power-up manager for the item \"" + item + "\"");
        return;
    }
    p->itemsInScene.push_back(item);
    p->itemsOnCooldown.push_back(ItemCooldown{item, p->itemSpawnPickupCooldown});
    if (item == kSkull) {
        powerUp_ = p->GetRandomSkullPowerUp();
    } else {
        auto it = std::find_if(p->allPowerUps.begin(), p->allPowerUps.end(),
                               [&item](const PowerUp& u) { return u.name == item; });
        // A name that matches no power-up leaves a default PowerUp here, though the name is
        // already in both lists.
        powerUp_ = it != p->allPowerUps.end() ? *it : PowerUp{};
    }
    // Stays empty when SetItem found no manager, which tells onDestroy that there is no name to
    // take back.
    thisItem_ = item;
    if (GameObject* looks = gameObject()->findChild("Model Container"))
        if (GameObject* look = looks->findChild(item))
            look->setActive(true);
}

void GameItem::Pickup() {
    GameManager* gm = GameManager::instance.get();
    // A touch refused here does not mark the item, so it can still be picked up later, for example
    // after a pause.
    if (picked_ || !gm || !gm->inGame || gm->pauseState || gm->inRevivingMenu)
        return;
    picked_ = true;
    if (PowerUpManager* p = PowerUpManager::instance.get())
        p->ActivatePowerUp(powerUp_.name);
    if (thisItem_ == kSkull)
        if (SoundManager* s = SoundManager::instance.get()) {
            s->PlaySound("SFX/Skull2", 1, 0);
            s->PlaySound("SFX/" + powerUp_.name, 1, 0);
        }
    // Hides the first child; the item's own object stays.
    if (gameObject()->childCount() > 0)
        gameObject()->child(0)->setActive(false);
}

void GameItem::onDestroy() {
    PowerUpManager* p = PowerUpManager::instance.get();
    // A picked item's name is released by the end of its power-up, never here as well (a
    // second release would free the name of another item of the same kind).
    if (!p || thisItem_.empty() || picked_)
        return;
    // Erases a single entry, so other items of the same name keep theirs.
    auto it = std::find(p->itemsInScene.begin(), p->itemsInScene.end(), thisItem_);
    if (it != p->itemsInScene.end())
        p->itemsInScene.erase(it);
}

}  // namespace tobrin
