/*
 * Retires a block in two steps a frame apart: its delayed destruction starts first, then a
 * transition's saved zone is unloaded and replacement blocks are requested.
 */
#include "level/BlockDestroyer.h"

#include "boot/AssetBundle_Manager.h"
#include "level/Block.h"
#include "level/BlockManager.h"
#include "platform/base/Log.h"

namespace tobrin {
using namespace platform;

Routine BlockDestroyer::DestroyBlock(Ref<Block> block) {
    if (!block || block->GetDestroyed()) {
        co_await wait::nextFrame();
        co_return;
    }
    block->startRoutine(
        block->DestroyDelay(block->width == kLongBlockWidth ? kLongBlockDelay : kBlockDelay));
    co_await wait::nextFrame();
    AssetBundle_Manager* abm = AssetBundle_Manager::instance.get();
    // The block is tested again because it may have gone during the wait above.
    if (block && block->transition && !(abm && abm->keepAllGameZonesLoaded)) {
        const std::string zone = block->GetSaveZone();
        Log::info("Destroy " + zone);
        // The generator keeps the zone's templates as data of its own: they stay for its return.
        if (abm)
            abm->UnloadAssetBundle(zone);
    }
    BlockManager* blocks = BlockManager::instance.get();
    if (!blocks || !blocks->blockContainer)
        co_return;
    // With initialBlocks 10 and 10 children, 2 blocks are requested; from 12 children on, none.
    const int count =
        blocks->initialBlocks - static_cast<int>(blocks->blockContainer->childCount()) + 2;
    if (count > 0)
        blocks->GenerateBlocks(count);
}

}  // namespace tobrin
