#include "level/BlockManager.h"

#include <algorithm>
#include <cctype>

#include "boot/AssetBundle_Manager.h"
#include "core/CameraGroupTrack.h"
#include "core/GameManager.h"
#include "enemies/HordeInfo.h"
#include "level/Block.h"
#include "level/BlockHistoryContent.h"
#include "level/BlockSlice.h"
#include "level/CoinSpawn.h"
#include "level/Mine.h"
#include "level/RandomizeActiveObj.h"
#include "level/RandomizeLightAnimIndex.h"
#include "level/SeedManager.h"
#include "level/Trampoline.h"
#include "level/WeeklySeedSetting.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/SingleInstance.h"
#include "platform/core/Template.h"
#include "platform/io/Bundle.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"
#include "services/DataManager.h"
#include "services/FirebaseManager.h"
#include "tools/TutorialManager.h"

namespace tobrin {
using namespace platform;

namespace {

constexpr int kTutorialBlocks = 4;
const Color kNumberedLine{1, 1, 1, 1};
const Color kOtherLine{1, 0, 0, 1};

AssetBundle_Manager* bundles() {
    return AssetBundle_Manager::instance.get();
}

bool longJumpPhase() {
    TutorialManager* t = TutorialManager::instance.get();
    return t && t->playingTutorial && t->tutorialPhase == TutorialManager::TutorialPhase::LongJump;
}

TemplateAsset* loadTemplate(const std::string& name, const std::string& bundle) {
    AssetBundle_Manager* abm = bundles();
    return abm ? abm->Load_GameObject_FromBundle(name, BundleStore::lower(bundle)) : nullptr;
}

Bundle* loadedBundle(const std::string& bundle) {
    AssetBundle_Manager* abm = bundles();
    return abm ? abm->GetBundle(BundleStore::lower(bundle)) : nullptr;
}

// A block template's parsed data (the bundle keeps no asset of it) put in its cache slot, when
// there is one. The data is the one parse the bundle file's contents share, never copied: a copy
// of a big block cost a frame a few hundred microseconds.
std::shared_ptr<const nlohmann::json> keepTemplate(const Bundle& bundle, const std::string& name,
                                                   std::shared_ptr<const nlohmann::json>* slot) {
    std::shared_ptr<const nlohmann::json> kept = bundle.templateData(name);
    if (!kept)
        return nullptr;
    if (slot)
        *slot = kept;
    return kept;
}

}  // namespace

void BlockManager::registerType() {
    ComponentRegistry::add<BlockManager>("BlockManager");
    SeedManager::registerType();
    BlockHistoryContent::registerType();
    Mine::registerType();
    Trampoline::registerType();
    RandomizeActiveObj::registerType();
    RandomizeLightAnimIndex::registerType();
}

void BlockManager::load(const nlohmann::json& d) {
    Component::load(d);
    platform::Fields f(d);
    f.get("initialBlocks", initialBlocks);
    f.get("zoneLength", zoneLength);
    f.get("zoneDurationByBlocks", zoneDurationByBlocks);
    f.get("destroyMarginOffset", destroyMarginOffset_);
    if (f.has("startZone") && !Config::ParseZone(d.value("startZone", ""), startZone))
        Log::error("BlockManager: unknown start zone " + f.raw("startZone").dump());
    f.markRead("startZone");
    if (const nlohmann::json& levels = f.raw("blockLevels"); levels.is_array()) {
        blockLevels.clear();
        for (const auto& entry : levels) {
            BlockLevel level;
            const std::string name = entry.value("zone", "");
            if (!Config::ParseZone(name, level.zone)) {
                Log::error("BlockManager: unknown zone \"" + name + "\"");
                continue;
            }
            level.blocks->resize(static_cast<size_t>(std::max(2, entry.value("blocks", 2))));
            if (entry.contains("difficulty") && entry["difficulty"].is_array()) {
                std::vector<BlockDifficulty> steps;
                for (const auto& d : entry["difficulty"]) {
                    if (!d.is_object())
                        continue;
                    BlockDifficulty step;
                    step.fromDistance = d.value("fromDistance", step.fromDistance);
                    step.blocks = d.value("blocks", step.blocks);
                    step.zombieRatio = d.value("zombieRatio", step.zombieRatio);
                    step.itemsRatio = d.value("itemsRatio", step.itemsRatio);
                    step.simpleCoinSpawnsPercent =
                        d.value("simpleCoinSpawnsPercent", step.simpleCoinSpawnsPercent);
                    step.maxBlocksToRemove = d.value("maxBlocksToRemove", step.maxBlocksToRemove);
                    steps.push_back(step);
                }
                std::stable_sort(steps.begin(), steps.end(), [](const auto& a, const auto& b) {
                    return a.fromDistance < b.fromDistance;
                });
                level.difficulty = std::make_shared<const std::vector<BlockDifficulty>>(steps);
            }
            blockLevels.push_back(level);
        }
    }
    if (f.has("blockHistorialPrefab"))
        blockHistorialPrefab = f.raw("blockHistorialPrefab");
    f.get("longJumpBlocks", longJumpBlocks);
    if (const nlohmann::json& figures = f.raw("standInFigures"); figures.is_object())
        for (const auto& [kind, figure] : figures.items())
            standInFigures[kind] = figure;
}

void BlockManager::awake() {
    platform::claimInstance(instance, this, platform::InstancePolicy::Overwrite);
    saveInitialBlocks = initialBlocks;
    ChangeZone(startZone);
    BlockSlice::EnsureRemovedFloorLayer();
    GameManager* gm = GameManager::instance.get();
    if (GameObject* canvas = gameObject()->findChild("Canvas")) {
        canvas->setActive(gm && gm->showBlockHistorial);
        blockHistorialContainer = canvas->findChild("Lines");
    }
    findSceneObjects();
}

void BlockManager::findSceneObjects() {
    if (!blockContainer)
        blockContainer = GameObject::find("$Blocks");
    if (!blockContainer)
        blockContainer = GameObject::create("$Blocks");
    if (!startBlockPos)
        startBlockPos = GameObject::find("StartBlockPos");
    if (!startBlockPos)
        startBlockPos = GameObject::create("StartBlockPos");
}

GameObject* BlockManager::DestroyMargin() {
    if (GameObject* margin = GameObject::find("$BlockDestroyMargin"))
        return margin;
    CameraGroupTrack* group = CameraGroupTrack::instance.get();
    GameObject* margin =
        GameObject::create("$BlockDestroyMargin", group ? group->gameObject() : nullptr);
    margin->transform().setLocalPosition({destroyMarginOffset_, 0, 0});
    return margin;
}

GameObject* BlockManager::createStartBlock(Vec3 position) {
    TemplateAsset* start = loadTemplate("StartBlock", "city");
    if (!start) {
        Log::error("BlockManager: no \"StartBlock\" in the city bundle");
        return nullptr;
    }
    return Templates::instantiate(start, position, {0, 0, 0}, blockContainer.get());
}

Routine BlockManager::StartBlocks() {
    findSceneObjects();
    Ref<GameObject> start = createStartBlock({0, 0, 0});
    co_await wait::until([&start] { return static_cast<bool>(start); });
    startRoutine(GenerateInitialBlocks());
}

void BlockManager::RestartBlockGenerator() {
    ++restarts;
    findSceneObjects();
    lastZone = Config::Zone::city;
    lastBlockPos = startBlockPos->transform().position();
    lastBlock = nullptr;
    placeTurn_ = nextTurn_;
    ClearAllBlocks();
    ChangeZone(startZone);
    if (loadTemplate("StartBlock", "city")) {
        createStartBlock(startBlockPos->transform().position());
        startRoutine(GenerateInitialBlocks());
    } else {
        // The city was unloaded when the run left it: bring it back first.
        startRoutine(restartAfterCity());
    }
}

Routine BlockManager::restartAfterCity() {
    if (AssetBundle_Manager* abm = bundles())
        co_await abm->LoadExampleBundle("city");
    createStartBlock(startBlockPos->transform().position());
    co_await GenerateInitialBlocks();
}

Routine BlockManager::GenerateInitialBlocks() {
    canChange = true;
    blockNumberInZone = 0;
    seedReady = false;
    seedProblem.clear();
    co_await SeedManage();
    if (!seedReady)
        co_return;  // a weekly run without its seed places nothing
    initialBlocks = TutorialManager::Playing() ? kTutorialBlocks : saveInitialBlocks;
    if (CameraGroupTrack* group = CameraGroupTrack::instance.get())
        group->RandomizeWeather();
    lastZone = startZone;
    if (HordeInfo* horde = HordeInfo::instance.get())
        horde->Randomize();
    GenerateBlocks(initialBlocks);
}

bool BlockManager::LevelReady() const {
    return seedReady && pendingBlocks_ == 0;
}

Routine BlockManager::SeedManage() {
    GameManager* gm = GameManager::instance.get();
    if (!gm || !gm->weeklyRun || firstRunSeed) {
        // The seed asked for on the command line (or by a replayed recording) for the first
        // run, else a fresh one; a weekly run comes here only when replayed.
        const int32_t seed =
            firstRunSeed ? *firstRunSeed : Random::global().range(0, kGameSeedLimit);
        firstRunSeed.reset();
        if (gm)
            gm->gameSeed = seed;
        if (SeedManager* seeds = SeedManager::instance.get())
            seeds->RandomizeClasses(seed);
        seedReady = true;
        ClearHistorial();
        co_return;
    }
    // The weekly run plays the published seed or nothing. The level is built only once the
    // answer is in, so its blocks never depend on how fast the network answers.
    std::optional<int32_t> published;
    co_await WeeklySeedSetting::Published(&published);
    if (!published) {
        seedProblem = kWeeklySeedMissing;
        Log::error("weekly run: no published seed; the weekly run does not start");
        co_return;
    }
    if ((gm = GameManager::instance.get()))
        gm->gameSeed = *published;
    if (SeedManager* seeds = SeedManager::instance.get())
        seeds->RandomizeClasses(*published);
    seedReady = true;
    ClearHistorial();
}

void BlockManager::GenerateBlocks(int count) {
    for (int i = 0; i < count; ++i)
        startRoutine(GenerateRandomBlock(-1));
}

Routine BlockManager::GenerateRandomBlock(int random) {
    const uint64_t turn = nextTurn_++;
    const int run = restarts;
    bool place = true;
    // Counted while it runs (a block can wait for its zone's bundle): the run starts only
    // once the first blocks stand.
    struct Pending {
        int& n;
        explicit Pending(int& count) : n(count) { ++n; }
        ~Pending() { --n; }
    } pending(pendingBlocks_);
    std::string name;
    std::string bundle = Config::ZoneName(currentLevel.zone);
    Ref<TemplateAsset> block;
    // A numbered block's template as the zone's cache keeps it: data of its own, so it outlives
    // the bundle it came from and a zone that comes back is not parsed again.
    std::shared_ptr<const nlohmann::json> kept;
    bool numbered = false;
    std::shared_ptr<BlockLevel::Cache> cache = currentLevel.blocks;
    auto slot = [&cache, &random]() -> std::shared_ptr<const nlohmann::json>* {
        return cache && random > 0 && random < static_cast<int>(cache->size())
                   ? &(*cache)[static_cast<size_t>(random)]
                   : nullptr;
    };
    if (!longJumpPhase()) {
        if (currentLevel.zone != lastZone) {
            name = "Transition";
            bundle = "Game";
            canChange = true;
            blockNumberInZone = 0;
            lastZone = currentLevel.zone;
            const std::string zone = Config::ZoneName(currentLevel.zone);
            AssetBundle_Manager* abm = bundles();
            if (abm && !abm->GetBundle(zone))
                co_await abm->LoadExampleBundle(BundleStore::lower(zone));
        } else {
            if (random == -1) {
                SeedManager* seeds = SeedManager::instance.get();
                // The zone's harder blocks join as the run goes on.
                const GameManager* gm = GameManager::instance.get();
                const int limit = currentLevel.DrawLimit(gm ? gm->stats.totalDistance : 0);
                const auto drawn = seeds ? seeds->GetRandom(1, limit, "Blocks") : std::nullopt;
                if (drawn) {
                    ++blockNumberInZone;
                    random = *drawn;
                } else {
                    place = false;
                }
            }
            // A given number names that block of the current zone, without a draw or a count.
            name = Config::ZoneName(currentLevel.zone) + "-" + std::to_string(random);
            numbered = true;
            if (auto* s = slot())
                kept = *s;
        }
    } else if (random == -1 && !longJumpBlocks.empty()) {
        random = Random::global().range(0, static_cast<int32_t>(longJumpBlocks.size()));
        name = longJumpBlocks[static_cast<size_t>(random)];
    }
    // A kept template still waits for its zone's bundle, as one parsed from it does: a block
    // is placed in the same frame either way, so the level does not depend on the cache.
    auto ready = [&]() -> bool {
        if (!numbered) {
            block = loadTemplate(name, bundle);
            return static_cast<bool>(block);
        }
        const Bundle* b = loadedBundle(bundle);
        if (b && !kept)
            kept = keepTemplate(*b, name, slot());
        return b && kept;
    };
    if (place && !ready()) {
        Log::warning("BlockManager: waiting for the template \"" + name + "\" of bundle \"" +
                     bundle + "\"");
        // The bundle may be loaded later; the template is looked up again each frame. A bundle
        // that is there without it will not bring it: the request gives up its turn.
        co_await wait::until([&ready, &bundle, &place] {
            const bool found = ready();
            AssetBundle_Manager* abm = bundles();
            if (!found && abm && abm->GetBundle(BundleStore::lower(bundle)))
                place = false;
            return found || !place;
        });
        if (!place)
            Log::error("BlockManager: the bundle \"" + bundle + "\" has no \"" + name + "\"");
    }
    if (placeTurn_ < turn)
        co_await wait::until([this, &turn] { return placeTurn_ >= turn; });
    // A rebuild for a new run drops what the old run still had on the way.
    if (place && run == restarts) {
        if (kept)
            GenerateBlock(*kept);
        else
            GenerateBlock(block.get());
    }
    if (placeTurn_ == turn)
        ++placeTurn_;
}

void BlockManager::update() {
    if (Time::frameCount() <= placedFrame_ + kQuietFramesAfterPlacing)
        return;
    // The next block first; its coin patterns and zombies in the frames it leaves free.
    if (!BuildAhead())
        prebuilt.Step(gameObject(), kPrebuiltObjectsPerFrame);
}

std::optional<int> BlockManager::NextBlockNumber() {
    // Only the next numbered block of the zone is foreseen: a zone change, the tutorial's
    // long jumps and a weekly run waiting for its seed draw nothing from the stream.
    if (!seedReady || longJumpPhase() || currentLevel.zone != lastZone || !currentLevel.blocks)
        return std::nullopt;
    SeedManager* seeds = SeedManager::instance.get();
    const GameManager* gm = GameManager::instance.get();
    const int limit = currentLevel.DrawLimit(gm ? gm->stats.totalDistance : 0);
    const auto next = seeds ? seeds->PeekRandom(1, limit, "Blocks") : std::nullopt;
    if (!next || *next <= 0 || *next >= currentLevel.length())
        return std::nullopt;
    return next;
}

bool BlockManager::TransitionAhead() {
    if (!seedReady || longJumpPhase() || currentLevel.zone == lastZone || !blockContainer)
        return false;
    // The next placement is the transition: the bundle keeps its template, so the asset's own
    // data is the target (held by a Ref, which reads as absent once the bundle goes).
    Bundle* game = loadedBundle("Game");
    if (!game)
        return false;
    const size_t kept = game->loadedAssetCount();
    TemplateAsset* t = game->load<TemplateAsset>("Transition");
    if (game->loadedAssetCount() != kept)
        return true;  // parsed in this frame: built from the next one
    if (!t)
        return false;
    if (ahead_.data.get() != &t->data) {
        DropAhead();
        ahead_.data = std::shared_ptr<const nlohmann::json>(std::shared_ptr<void>(), &t->data);
        ahead_.asset = t;
        ahead_.fromAsset = true;
    }
    return StepAhead();
}

bool BlockManager::BuildAhead() {
    if (ahead_.fromAsset && !ahead_.asset)
        DropAhead();  // its bundle went: the data it was built from is gone
    const std::optional<int> number = NextBlockNumber();
    if (!number)
        return TransitionAhead();
    if (!blockContainer)
        return false;
    std::shared_ptr<const nlohmann::json>& slot =
        (*currentLevel.blocks)[static_cast<size_t>(*number)];
    if (!slot) {
        // Parsed in a frame of its own (the one after a placement, as a rule), built from the
        // next frame on.
        const std::string zone = Config::ZoneName(currentLevel.zone);
        if (const Bundle* bundle = loadedBundle(zone)) {
            keepTemplate(*bundle, zone + "-" + std::to_string(*number), &slot);
            return true;
        }
        return false;
    }
    if (ahead_.data != slot) {
        DropAhead();
        ahead_.data = slot;
    }
    const bool building = StepAhead();
    return LoadOnePattern() || building;
}

bool BlockManager::StepAhead() {
    if (ahead_.broken)
        return false;
    auto make = [this](const nlohmann::json& data, GameObject* parent) {
        return ahead_.compiled
                   ? Templates::instantiateNode(*ahead_.compiled, data, parent, ahead_.name)
                   : Templates::instantiateNode(data, parent, ahead_.name);
    };
    if (!ahead_.root) {
        if (!ahead_.fromAsset && !ahead_.compiled) {
            // The whole template's nodes read once, then every build of it makes its objects
            // from what was read.
            std::shared_ptr<const CompiledTemplate>& compiled = compiledBlocks_[ahead_.data.get()];
            const bool fresh = !compiled;
            if (fresh)
                compiled = Templates::compile(ahead_.data);
            ahead_.compiled = compiled;
            if (fresh && compiled)
                return true;
        }
        if (!aheadHolder_) {
            // Inactive, so nothing built under it wakes, runs or collides before it is placed.
            aheadHolder_ = GameObject::create("$BlocksAhead", gameObject());
            aheadHolder_->setActive(false);
        }
        ahead_.name = ahead_.data->value("name", std::string("Object"));
        ahead_.root = make(*ahead_.data, aheadHolder_.get());
        ahead_.pending.clear();
        if (!ahead_.root) {
            ahead_.broken = true;
            return false;
        }
        ahead_.pending.emplace_back(ahead_.data.get(), ahead_.root);
        // A block may place special zombies too: their templates are read the same way.
        if (const HordeInfo* horde = HordeInfo::instance.get()) {
            for (const HordeInfo::Special& special : horde->specialZombies)
                ahead_.patterns.push_back(special.templateName);
            prebuilt.Want(horde->zombiePrefab, ZombiePositions(*ahead_.data));
        }
        NotePatterns(ahead_.root.get());
    }
    // A few objects a frame: each node's children follow it, in order, under its object.
    for (int made = 0; made < kAheadObjectsPerFrame && !ahead_.pending.empty();) {
        auto [node, object] = ahead_.pending.front();
        ahead_.pending.pop_front();
        GameObject* parent = object.get();
        if (!parent || !node->contains("children") || !(*node)["children"].is_array())
            continue;
        for (const nlohmann::json& child : (*node)["children"]) {
            GameObject* g = make(child, parent);
            ++made;
            if (!g) {
                // A template that does not build whole is not built ahead: the placement
                // tries it as a whole and fails as it always has.
                GameObject::destroy(ahead_.root.get());
                ahead_.root = nullptr;
                ahead_.pending.clear();
                ahead_.broken = true;
                return false;
            }
            ahead_.pending.emplace_back(&child, g);
            NotePatterns(g);
        }
    }
    return !ahead_.pending.empty();
}

void BlockManager::NotePatterns(GameObject* object) {
    if (CoinSpawn* spawn = object->getComponent<CoinSpawn>())
        for (const CoinInfo& info : spawn->prefabs) {
            ahead_.patterns.push_back(info.coin);
            if (info.index > 0)
                prebuilt.Want(info.coin, ++ahead_.wanted[info.coin]);
        }
}

int BlockManager::ZombiePositions(const nlohmann::json& block) {
    if (block.contains("components") && block["components"].is_array())
        for (const auto& c : block["components"])
            if (c.is_object() && c.value("type", "") == "Block" && c.contains("zombiesPositions") &&
                c["zombiesPositions"].is_array())
                return static_cast<int>(c["zombiesPositions"].size());
    return 0;
}

// The block's coin spawn points (and special zombies) read their templates from the bundle in
// the frame after the placement; reading them here first (the bundle keeps them) leaves that frame
// only the lookups. Nothing the run sees changes: no draw, no object, and the bundle hands out the
// same asset either way.
bool BlockManager::LoadOnePattern() {
    AssetBundle_Manager* abm = AssetBundle_Manager::instance.get();
    if (!abm)
        return false;
    while (!ahead_.patterns.empty()) {
        const std::string name = std::move(ahead_.patterns.front());
        ahead_.patterns.pop_front();
        platform::Bundle* scene = abm->GetBundle("scene");
        if (!scene)
            return false;
        const size_t kept = scene->loadedAssetCount();
        scene->load<TemplateAsset>(name);
        if (scene->loadedAssetCount() != kept)
            return true;  // one parse a frame
    }
    return false;
}

void BlockManager::DropAhead() {
    if (GameObject* root = ahead_.root.get())
        GameObject::destroy(root);
    ahead_ = {};
}

GameObject* BlockManager::TakeAhead(const nlohmann::json& block, Vec3 position) {
    if (ahead_.fromAsset && !ahead_.asset)
        DropAhead();
    if (!ahead_.data || ahead_.data.get() != &block || !ahead_.root)
        return nullptr;
    while (StepAhead()) {
    }
    GameObject* root = ahead_.root.get();
    ahead_ = {};
    if (!root)
        return nullptr;
    // As Templates::instantiate places a template: every component wakes, in the order it was
    // made, once the whole block stands where it belongs.
    Engine::CreationBatch batch(*Engine::current());
    root->setParent(blockContainer.get(), false);
    root->transform().setPosition(position);
    root->transform().setEulerAngles({0, 0, 0});
    return root;
}

float BlockManager::templateWidth(const nlohmann::json& block) {
    if (block.contains("components"))
        for (const auto& c : block["components"])
            if (c.value("type", "") == "Block")
                return c.value("width", Config::STANDARD_BLOCK_WIDTH);
    return Config::STANDARD_BLOCK_WIDTH;
}

GameObject* BlockManager::GenerateBlock(const TemplateAsset* block, bool flag) {
    return block ? GenerateBlock(block->data, flag) : nullptr;
}

GameObject* BlockManager::GenerateBlock(const nlohmann::json& block, bool flag) {
    (void)flag;
    if (!block.is_object() || !blockContainer)
        return nullptr;
    const float w = templateWidth(block);
    Block* last = lastBlock ? lastBlock->getComponent<Block>() : nullptr;
    if (last) {
        const float lastWidth = last->width;
        // Half of each width between the centres.
        nextBlockPos = {lastWidth + lastBlockPos.x + (w - lastWidth) * 0.5f, lastBlockPos.y,
                        lastBlockPos.z};
    } else {
        nextBlockPos = {(w - Config::STANDARD_BLOCK_WIDTH) * 0.5f + Config::STANDARD_BLOCK_WIDTH, 0,
                        0};
    }
    GameObject* created = TakeAhead(block, nextBlockPos);
    if (created)
        ++placedFromAhead;
    else if ((created =
                  Templates::instantiate(block, nextBlockPos, {0, 0, 0}, blockContainer.get())))
        ++placedFresh;
    if (!created)
        return nullptr;
    lastBlock = created;
    lastBlockPos = nextBlockPos;
    placedFrame_ = Time::frameCount();
    const std::string name = block.value("name", created->name());
    if (name == "Transition")
        SetTransition(created, Config::ZoneName(currentLevel.zone));
    CreateHistorial(name, created);
    return created;
}

void BlockManager::SetTransition(GameObject* newTransition, const std::string& outZone) {
    GameObject* signs = newTransition ? newTransition->findChild("Model/Signs_Model") : nullptr;
    if (!signs) {
        Log::warning("BlockManager: the transition has no \"Model/Signs_Model\"");
        return;
    }
    const std::string shown = "Cartel_" + outZone;
    for (size_t i = 0; i < signs->childCount(); ++i)
        signs->child(i)->setActive(signs->child(i)->name() == shown);
}

void BlockManager::ChangeZone(Config::Zone zone) {
    for (const BlockLevel& level : blockLevels)
        if (level.zone == zone) {
            currentLevel.Set(level);
            return;
        }
}

Config::Zone BlockManager::GetRandomZone() {
    const Config::Zone current = currentLevel.zone;
    const int n = static_cast<int>(blockLevels.size());
    SeedManager* seeds = SeedManager::instance.get();
    SeedProperty* zones = seeds ? seeds->GetClassByName("Zones") : nullptr;
    if (n == 0 || !zones)
        return current;
    // A whole period of the stream without another zone would repeat for ever: then the
    // next zone in order is taken.
    const size_t period = zones->indexList.size();
    for (size_t tries = 0; tries < period; ++tries) {
        const auto a = seeds->GetRandom(0, n, "Zones");
        if (!a)
            return current;
        if (*a != static_cast<int>(current))
            return blockLevels[static_cast<size_t>(*a)].zone;
    }
    Log::warning("BlockManager: the \"Zones\" stream never leaves " + Config::ZoneName(current));
    return blockLevels[static_cast<size_t>((static_cast<int>(current) + 1) % n)].zone;
}

Routine BlockManager::RandomizeZone() {
    ChangeZone(GetRandomZone());
    endZoneDistance += static_cast<float>(zoneLength);
    co_await wait::nextFrame();
}

BlockDifficulty BlockManager::Difficulty(Config::Zone zone, float distance) const {
    for (const BlockLevel& level : blockLevels)
        if (level.zone == zone)
            return level.At(distance);
    return {};
}

void BlockManager::ClearZoneCache(Config::Zone zone) {
    for (BlockLevel& level : blockLevels)
        if (level.zone == zone && level.blocks)
            for (auto& slot : *level.blocks)
                slot = nullptr;
}

void BlockManager::RemovePos(float value) {
    nextBlockPos.x -= value;
    lastBlockPos.x -= value;
}

void BlockManager::ClearAllBlocks() {
    DropAhead();
    if (GameObject* c = blockContainer.get())
        for (size_t i = 0; i < c->childCount(); ++i)
            GameObject::destroy(c->child(i));
}

void BlockManager::CreateHistorial(const std::string& zone, GameObject* block) {
    GameManager* gm = GameManager::instance.get();
    if (!gm || !gm->showBlockHistorial)
        return;
    if (DataManager::GetDevice() != DataManager::Device::Editor) {
        gm->showBlockHistorial = false;
        if (GameObject* canvas = gameObject()->findChild("Canvas"))
            canvas->setActive(false);
        return;
    }
    bool numbered = false;
    for (char c : zone)
        numbered = numbered || std::isdigit(static_cast<unsigned char>(c));
    ++index;
    if (blockHistorialPrefab.is_null() || !blockHistorialContainer)
        return;
    GameObject* line = Templates::instantiate(blockHistorialPrefab, transform().position(),
                                              {0, 0, 0}, blockHistorialContainer.get());
    if (!line)
        return;
    BlockHistoryContent* content = line->getComponent<BlockHistoryContent>();
    if (!content)
        content = line->addComponent<BlockHistoryContent>();
    std::string text = std::to_string(index) + ":   " + zone;
    if (numbered)
        text += "   -   (" + std::to_string(blockNumberInZone) + ")";
    content->block = block;
    content->SetLine(text, numbered ? kNumberedLine : kOtherLine);
}

void BlockManager::ClearHistorial() {
    index = 0;
    if (GameObject* c = blockHistorialContainer.get())
        for (size_t i = 0; i < c->childCount(); ++i)
            GameObject::destroy(c->child(i));
}

}  // namespace tobrin
