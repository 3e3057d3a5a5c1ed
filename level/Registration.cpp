#include "level/Registration.h"

#include "level/AutoDestroy.h"
#include "level/Block.h"
#include "level/BlockManager.h"
#include "level/Coin.h"
#include "level/CoinContainer.h"
#include "level/CoinPhysics.h"
#include "level/CoinSpawnRepeat.h"
#include "level/GameItem.h"
#include "level/Obstacle.h"

namespace tobrin {

void RegisterLevelTypes() {
    static bool done = false;
    if (done)
        return;
    done = true;
    // The block manager brings its seed, history and block-content types, the block its
    // destroyer, coin spawns and obstacle variants.
    BlockManager::registerType();
    Block::registerType();
    Obstacle::registerType();
    Coin::registerType();
    CoinContainer::registerType();
    CoinPhysics::registerType();
    CoinSpawnRepeat::registerType();
    AutoDestroy::registerType();
    GameItem::registerType();
}

}  // namespace tobrin
