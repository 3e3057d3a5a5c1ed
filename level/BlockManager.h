#pragma once
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "level/BlockLevel.h"
#include "level/BlockPrebuilt.h"
#include "level/Config.h"
#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Routine.h"
#include "platform/io/Assets.h"

namespace tobrin {

// The block generator: lays the level as a row of block templates after the start block,
// chooses zones and block numbers from the seeded streams, puts a transition block between
// zones and keeps a few blocks ahead of the runner.
class BlockManager : public platform::Component {
public:
    PLATFORM_COMPONENT(BlockManager, platform::Component)

    static inline platform::Ref<BlockManager> instance;

    int initialBlocks = 3;
    int zoneLength = 1000;
    int zoneDurationByBlocks = 9;
    Config::Zone startZone = Config::Zone::city;
    BlockLevelList blockLevels;
    nlohmann::json blockHistorialPrefab;  // one line of the block history panel
    platform::Ref<platform::GameObject> blockHistorialContainer;
    platform::Ref<platform::GameObject> blockContainer;  // "$Blocks"
    platform::Ref<platform::GameObject> startBlockPos;   // "StartBlockPos"
    float endZoneDistance = 0;
    int blockNumberInZone = 0;
    bool canChange = true;
    int restarts = 0;  // rebuilds for a new run

    // Until the tutorial lists its own: the templates of its long-jump phase.
    std::vector<std::string> longJumpBlocks;
    // Until coins, gems, items and zombies exist: the plain figures the block passes place,
    // by kind ("Coin", "Gem", "Item", "Zombie", "Special").
    std::map<std::string, nlohmann::json> standInFigures;
    // Coin patterns and zombies the next block's start may place, built ahead of need once
    // that block is (see BlockPrebuilt).
    BlockPrebuilt prebuilt;
    int placedFromAhead = 0, placedFresh = 0;  // blocks placed so far, by how they were made

    void awake() override;
    void load(const nlohmann::json& data) override;
    // Builds the next block ahead (see BuildAhead).
    void update() override;

    // First build in the scene: the start block at the origin, then the first blocks.
    platform::Routine StartBlocks();
    platform::Routine GenerateInitialBlocks();
    // Takes the run's game seed (fresh, or the weekly run's published one) and seeds the
    // streams.
    platform::Routine SeedManage();
    // Chooses, loads and places one block; -1 draws a fresh block number.
    platform::Routine GenerateRandomBlock(int random);
    // Places one template after the last block; returns the new block.
    platform::GameObject* GenerateBlock(const platform::TemplateAsset* block, bool flag = false);
    platform::GameObject* GenerateBlock(const nlohmann::json& block, bool flag = false);
    void ChangeZone(Config::Zone zone = Config::Zone::city);
    Config::Zone GetRandomZone();
    platform::Routine RandomizeZone();
    const BlockLevel& GetCurrentBlock() const { return currentLevel; }
    // Shows only the sign "Cartel_" + outZone of a transition block.
    void SetTransition(platform::GameObject* newTransition, const std::string& outZone);
    void RemovePos(float value);
    void ClearAllBlocks();
    // Rebuilds the level from the start block for a new run.
    void RestartBlockGenerator();
    void CreateHistorial(const std::string& zone, platform::GameObject* block);
    void ClearHistorial();

    // The difficulty step of a zone at a run distance.
    BlockDifficulty Difficulty(Config::Zone zone, float distance) const;
    // The number the next block of the zone draws, as far as can be told now (the stream is
    // read, not drawn from), or none.
    std::optional<int> NextBlockNumber();
    // Builds the next block ahead of need, a part a frame (its template parsed when the zone
    // does not keep it yet, its root, then one child subtree a frame), under an inactive
    // holder: nothing of it wakes, runs, draws or collides. When the draw then chooses that
    // template, the block is moved into place and wakes as a freshly made one would, so the
    // frame that places it neither parses nor builds it; another choice drops it. Nothing of
    // the run depends on it. After a zone change the transition, which is the next placement,
    // is built ahead the same way. True when it built or parsed something in this frame.
    bool BuildAhead();
    // Forgets the kept templates of a zone (they outlive its bundle; this frees them).
    void ClearZoneCache(Config::Zone zone);
    // Starts `count` block generations in this frame, one after the other.
    void GenerateBlocks(int count);
    // The scene object "$BlockDestroyMargin" (made on the camera group when the scene has
    // none).
    platform::GameObject* DestroyMargin();
    Config::Zone LastZone() const { return lastZone; }

    static void registerType();

    // Seed draws of the game seed for a normal run: 0 .. 999,999,998.
    static constexpr int32_t kGameSeedLimit = 999999999;
    // The game seed of the first run (`--seed`, or a replayed recording's), so the seed shown
    // at its end plays it again; later runs draw theirs (or read the weekly one).
    static inline std::optional<int32_t> firstRunSeed;
    // Shown when a weekly run cannot get its published seed.
    static constexpr const char* kWeeklySeedMissing = "weeklyrun_seed_missing";

    // The run's seed is set and the streams are filled (false while a weekly run waits for
    // its seed, and for good when it has none: `seedProblem` then holds the text key).
    bool seedReady = false;
    std::string seedProblem;
    // The seed is set and the first blocks stand: a run may start.
    bool LevelReady() const;

private:
    void findSceneObjects();
    platform::Routine restartAfterCity();
    platform::GameObject* createStartBlock(platform::Vec3 position);
    static float templateWidth(const nlohmann::json& block);

    int index = 0;
    BlockLevel currentLevel;
    platform::Ref<platform::GameObject> lastBlock;
    platform::Vec3 lastBlockPos{};
    platform::Vec3 nextBlockPos{};
    int saveInitialBlocks = 3;
    Config::Zone lastZone = Config::Zone::city;
    float destroyMarginOffset_ = -20;  // x of the made-up margin on the camera group
    // Blocks are placed in the order their generations began: each takes a turn when it
    // starts and places once every earlier one has placed (or given up), even when an
    // earlier one waits longer for its bundle.
    uint64_t nextTurn_ = 0;
    uint64_t placeTurn_ = 0;
    int pendingBlocks_ = 0;  // block generations still running
    // The block built ahead (see BuildAhead).
    struct Ahead {
        std::shared_ptr<const nlohmann::json> data;
        std::string name;
        platform::Ref<platform::GameObject> root;
        // Made objects whose children are still to be made, in the order they were made.
        std::deque<std::pair<const nlohmann::json*, platform::Ref<platform::GameObject>>> pending;
        bool broken = false;  // a node did not build: not built ahead
        // Coin patterns its spawn points may place, to be read from the bundle one a frame.
        std::deque<std::string> patterns;
        // Spawn points of the block by the pattern they may place: so many copies are wanted.
        std::map<std::string, int> wanted;
        // Built from a bundle's own asset (the transition) rather than from data of its own.
        platform::Ref<platform::TemplateAsset> asset;
        bool fromAsset = false;
        // The numbered block's prepared form (read once per template, in a frame of its own).
        std::shared_ptr<const platform::CompiledTemplate> compiled;
    };
    void NotePatterns(platform::GameObject* object);
    bool LoadOnePattern();  // true when it parsed one
    static int ZombiePositions(const nlohmann::json& block);
    // Objects made ahead in one frame, at least (a node's children are made together).
    static constexpr int kAheadObjectsPerFrame = 16;
    // The copies of coin patterns and zombies take fewer: they have more frames to be ready in.
    static constexpr int kPrebuiltObjectsPerFrame = 6;
    // Frames after a placement that build nothing ahead: the placed block wakes and starts in
    // them, and the parse of the next template would land on its start.
    static constexpr uint64_t kQuietFramesAfterPlacing = 2;
    uint64_t placedFrame_ = 0;
    bool StepAhead();  // builds one more part; false when the block is complete
    // Builds the transition ahead when the zone has changed and it is the next placement.
    bool TransitionAhead();
    void DropAhead();
    // The block built ahead for `block`, finished and placed at `position`; else nullptr.
    platform::GameObject* TakeAhead(const nlohmann::json& block, platform::Vec3 position);
    Ahead ahead_;
    platform::Ref<platform::GameObject> aheadHolder_;
    // Prepared block templates by their data (each keeps its data, so no address is reused).
    std::map<const nlohmann::json*, std::shared_ptr<const platform::CompiledTemplate>>
        compiledBlocks_;
};

}  // namespace tobrin
