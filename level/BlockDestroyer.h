#pragma once
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/core/SingleInstance.h"

namespace tobrin {

class Block;

// Removes blocks that fell behind the destroy margin, unloads the zone a transition leaves
// behind and has the generator make up the blocks ahead.
class BlockDestroyer : public platform::Component {
public:
    PLATFORM_COMPONENT(BlockDestroyer, platform::Component)

    static inline platform::Ref<BlockDestroyer> instance;

    void awake() override {
        platform::claimInstance(instance, this, platform::InstancePolicy::Overwrite);
    }
    // Started once per frame while the block is behind the margin; only the first does work.
    platform::Routine DestroyBlock(platform::Ref<Block> block);

    static constexpr float kLongBlockWidth = 40;
    static constexpr float kLongBlockDelay = 1.5f;  // seconds before a 40-unit block goes
    static constexpr float kBlockDelay = 0.5f;
};

}  // namespace tobrin
