#pragma once
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "level/Config.h"
#include "platform/core/Object.h"
#include "platform/io/Assets.h"

namespace tobrin {

// One step of a zone's difficulty: from this run distance on, the blocks numbered up to
// `blocks` may come (the zone's templates are numbered from the gentlest), and every block
// placed adds these amounts to its own chances.
struct BlockDifficulty {
    float fromDistance = 0;
    int blocks = 0;  // highest block number eligible; 0: all
    int zombieRatio = 0;
    int itemsRatio = 0;
    int simpleCoinSpawnsPercent = 0;
    int maxBlocksToRemove = 0;  // more floor slices may open
};

// One zone's entry of the generator: the zone and its template cache, one slot per block
// number (slot 0 unused). Copies share the cache. A slot holds the template's data, its own
// and read-only, not the bundle's asset: it stays sound when the zone's bundle is unloaded,
// and a zone that comes back builds its blocks without parsing them again.
struct BlockLevel {
    using Cache = std::vector<std::shared_ptr<const nlohmann::json>>;

    Config::Zone zone = Config::Zone::city;
    std::shared_ptr<Cache> blocks = std::make_shared<Cache>();
    // Rising with distance, in order of `fromDistance`; empty: every block, as authored.
    std::shared_ptr<const std::vector<BlockDifficulty>> difficulty =
        std::make_shared<const std::vector<BlockDifficulty>>();

    void Set(const BlockLevel& var) {
        zone = var.zone;
        blocks = var.blocks;
        difficulty = var.difficulty;
    }
    int length() const { return blocks ? static_cast<int>(blocks->size()) : 0; }
    // The step in force at a run distance (a step of no change before the first).
    BlockDifficulty At(float distance) const {
        BlockDifficulty step;
        if (difficulty)
            for (const BlockDifficulty& d : *difficulty)
                if (distance >= d.fromDistance)
                    step = d;
        return step;
    }
    // The block numbers a draw chooses from at a run distance: 1 .. this − 1.
    int DrawLimit(float distance) const {
        const int all = length();
        const int eligible = At(distance).blocks;
        return eligible > 0 && eligible + 1 < all ? eligible + 1 : all;
    }
};

// The generator's zone entries, in zone order.
class BlockLevelList : public std::vector<BlockLevel> {
public:
    // The zones' bundle names, in order (loading every zone at once reads them).
    std::vector<std::string> zoneNames() const {
        std::vector<std::string> names;
        for (const BlockLevel& l : *this)
            names.push_back(Config::ZoneName(l.zone));
        return names;
    }
    operator std::vector<std::string>() const { return zoneNames(); }
};

}  // namespace tobrin
