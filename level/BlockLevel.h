#pragma once
#include <memory>
#include <string>
#include <vector>

#include "level/Config.h"
#include "platform/Assets.h"
#include "platform/Object.h"

namespace tobrin {

// One zone's entry of the generator: the zone and its template cache, one slot per block
// number (slot 0 unused). Copies share the cache. A slot reads empty again once the bundle
// its template came from is unloaded, so a zone that comes back loads its templates anew.
struct BlockLevel {
    using Cache = std::vector<platform::Ref<platform::TemplateAsset>>;

    Config::Zone zone = Config::Zone::city;
    std::shared_ptr<Cache> blocks = std::make_shared<Cache>();

    void Set(const BlockLevel& var) {
        zone = var.zone;
        blocks = var.blocks;
    }
    int length() const { return blocks ? static_cast<int>(blocks->size()) : 0; }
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
