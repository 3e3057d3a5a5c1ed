#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "level/BlockSlice.h"
#include "level/CoinSpawn.h"
#include "level/Config.h"
#include "level/RandomizeObstacle.h"
#include "level/SpecialZombSpawn.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"

namespace tobrin {

// One placed block of the level: decides from the seeded streams what its spawn points hold,
// removes itself once it falls behind the destroy margin, and on a transition block plays
// the zone-entry effects.
class Block : public platform::Component {
public:
    PLATFORM_COMPONENT(Block, platform::Component)

    float width = 20;
    Config::Zone zone = Config::Zone::city;
    bool transition = false;
    int simpleCoinSpawnsPercent = 40;
    std::vector<platform::Ref<CoinSpawn>> simpleCoinSpawns;
    std::vector<platform::Ref<CoinSpawn>> complexCoinSpawns;
    std::vector<platform::Ref<platform::GameObject>> gemsPositions;
    int gemsRatio = 0;
    std::vector<platform::Ref<platform::GameObject>> itemsPositions;
    int itemsRatio = 0;
    std::vector<platform::Ref<platform::GameObject>> zombiesPositions;
    int zombieRatio = 0;
    std::vector<SpecialZombSpawn> specialSpawns;
    std::vector<BlockSlice> blockSlices;
    bool autoAssign = false;
    int minBlocksToRemove = 0;
    int maxBlocksToRemove = 0;

    // What the passes placed, until the real coins, gems, items and zombies exist.
    std::vector<platform::Ref<platform::GameObject>> placedGems;
    std::vector<platform::Ref<platform::GameObject>> placedItems;
    std::vector<platform::Ref<platform::GameObject>> placedZombies;
    std::vector<platform::Ref<platform::GameObject>> placedSpecials;

    void load(const nlohmann::json& data) override;
    void awake() override;
    // The block's first creation: fills it.
    void start() override;
    void onEnable() override;
    // Transition effects and the check against the destroy margin.
    void update() override;
    // A transition removed while its sun is dimmed gives the light back at once.
    void onDestroy() override;

    // Raises the template's chances by the zone's difficulty at the run's distance.
    void ApplyDifficulty();
    // Fills the block; only spawn points right of `x` are used.
    void StartBehaviour(float x);
    void GenerateGems(float x);
    void GenerateCoins(float x);
    void GenerateItems();
    void GenerateZombies(float x);
    void GenerateSpecialZombies(float x);
    void RemoveBlocks();
    void DestroyAllZombies();
    // Clears the block for a revive: zombies killed, obstacles broken, holes closed.
    void ReviveFix();
    // Authoring aid: fills `blockSlices` from the block's "Colliders" and "Model".
    void AutoAssign();
    bool GetDestroyed() const { return destroyed; }
    const std::string& GetSaveZone() const { return saveZone; }
    int BlocksToRemove() const { return blocksToRemove; }

    platform::Routine GenerateGemsIE();
    platform::Routine SunFade(bool add);
    // Marks the block removed and destroys it once `delay` seconds of game time have passed.
    platform::Routine DestroyDelay(float delay);

    static void registerType();

    static constexpr float kSunFadeStep = 0.3f;
    static constexpr float kSunEdge = 5;  // units inside the block's edges where the sun fades
    static constexpr int kMaxGemsTaken = 4;

private:
    platform::GameObject* placeFigure(const std::string& kind, platform::Vec3 at);
    void resolve();

    nlohmann::json pending_;
    std::string saveZone;
    bool playedVoice = false;
    std::vector<platform::Ref<RandomizeObstacle>> randObstacle;
    int blocksToRemove = 0;
    platform::Ref<platform::GameObject> destroyTarget;
    bool destroyed = false;
    bool sunDown = false;
    bool sunUp = false;
    // The sun's light before this transition dimmed it: the restore returns to it, so
    // fades that overlap at speed never add up.
    float sunBefore_ = 0;
    int sunFade_ = 0;  // the fade that owns the light; an older one stops
    bool sunRestored_ = false;
};

}  // namespace tobrin
