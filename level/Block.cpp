/*
 * Fills one stretch of the level with coins, gems, items, zombies and obstacles, handles the voice
 * and light of a zone change, and has the stretch removed once it lies behind. The JSON kept by
 * load is resolved to objects in awake; start then adjusts the chances and runs the passes. These
 * draw mostly from named seed streams, so the order and number of draws decide what a seed
 * produces. Gems, items and zombies are recorded in the placed lists, and the clearing methods
 * later walk the zombie ones.
 */
#include "level/Block.h"

#include <algorithm>

#include "audio/SoundManager.h"
#include "boot/AssetBundle_Manager.h"
#include "core/GameManager.h"
#include "economy/DailyRewardManager.h"
#include "enemies/EnemyHit.h"
#include "enemies/HordeInfo.h"
#include "enemies/Zombie.h"
#include "enemies/ZombieSpecial.h"
#include "level/BlockDestroyer.h"
#include "level/BlockManager.h"
#include "level/Coin.h"
#include "level/GameItem.h"
#include "level/Obstacle.h"
#include "level/SeedManager.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/core/Fields.h"
#include "platform/core/SingleInstance.h"
#include "platform/core/Template.h"
#include "platform/render/Light.h"
#include "player/PlayerController.h"
#include "powerups/PowerUpManager.h"
#include "services/DataManager.h"
#include "services/FirebaseManager.h"
#include "tools/FrameTrace.h"
#include "tools/TutorialManager.h"

namespace tobrin {
using namespace platform;

namespace {

using Phase = TutorialManager::TutorialPhase;

constexpr int kChanceRange = 100;  // chance draws are 0..99

GameManager* game() {
    return GameManager::instance.get();
}
bool inRun() {
    return game() && game()->inGame;
}
float distance() {
    return game() ? game()->stats.totalDistance : 0;
}
bool tutorial() {
    return TutorialManager::Playing();
}
// The tutorial check has to come first, because the instance behind it is used without a null
// test.
bool phase(Phase p) {
    return tutorial() && TutorialManager::instance->tutorialPhase == p;
}
// The tutorial's phase in which the skull power-up runs.
bool runPhase() {
    return phase(Phase::Run);
}
// An empty result means that there is no seed manager or that it gave no number. The passes then
// skip the placement instead of using another random source, which would break repeatability. The
// upper bound is excluded, so a list's size can be passed as max.
std::optional<int32_t> draw(int32_t min, int32_t max, const char* stream) {
    SeedManager* seeds = SeedManager::instance.get();
    return seeds ? seeds->GetRandom(min, max, stream) : std::nullopt;
}
// A missing object reads as x 0, which the zombie passes rely on to skip it.
float xOf(const Ref<GameObject>& g) {
    return g ? g->transform().position().x : 0;
}

// Resolves child paths to objects or to a component on them, in the order given. Entries that
// cannot be resolved are logged and left out, so an index in the result need not match the index
// in the template.
template <class T>
std::vector<Ref<T>> refsAt(GameObject* root, const nlohmann::json& paths, const char* what) {
    std::vector<Ref<T>> out;
    if (!paths.is_array())
        return out;
    for (const auto& p : paths) {
        const std::string path = p.is_string() ? p.get<std::string>() : "";
        GameObject* g = root->findChild(path);
        if (!g) {
            Log::warning("Block " + root->name() + ": no " + what + " \"" + path + "\"");
            continue;
        }
        if constexpr (std::is_same_v<T, GameObject>)
            out.emplace_back(g);
        else if (T* c = g->getComponent<T>())
            out.emplace_back(c);
        else
            Log::warning("Block " + root->name() + ": \"" + path + "\" is no " + what);
    }
    return out;
}

// Walks the tree below g, not g itself. An inactive child hides its whole subtree, and a parent's
// groups come before those of its children, which is the order StartBehaviour randomizes them in.
void collectObstacleGroups(GameObject* g, std::vector<Ref<RandomizeObstacle>>& out) {
    for (size_t i = 0; i < g->childCount(); ++i) {
        GameObject* c = g->child(i);
        if (!c->activeInHierarchy())
            continue;
        for (RandomizeObstacle* r : c->getComponents<RandomizeObstacle>())
            if (r->enabled())
                out.emplace_back(r);
        collectObstacleGroups(c, out);
    }
}

}  // namespace

void Block::registerType() {
    ComponentRegistry::add<Block>("Block");
    ComponentRegistry::add<BlockDestroyer>("BlockDestroyer");
    CoinSpawn::registerType();
    RandomizeObstacle::registerType();
}

void Block::load(const nlohmann::json& d) {
    Component::load(d);
    Fields f(d);
    f.get("width", width);
    if (f.has("zone")) {
        std::string name;
        f.get("zone", name);
        if (!Config::ParseZone(name, zone))
            Log::error("Block: unknown zone " + f.raw("zone").dump());
    }
    f.get("transition", transition);
    f.get("simpleCoinSpawnsPercent", simpleCoinSpawnsPercent);
    f.get("gemsRatio", gemsRatio);
    f.get("itemsRatio", itemsRatio);
    f.get("zombieRatio", zombieRatio);
    f.get("autoAssign", autoAssign);
    f.get("minBlocksToRemove", minBlocksToRemove);
    f.get("maxBlocksToRemove", maxBlocksToRemove);
    // The spawn points and slices are found in awake, once the whole tree exists.
    for (const char* key : {"simpleCoinSpawns", "complexCoinSpawns", "gemsPositions",
                            "itemsPositions", "zombiesPositions", "specialSpawns", "blockSlices"})
        f.markRead(key);
    pending_ = d;
}

void Block::awake() {
    resolve();
    // The clearing methods are reached by these message names, so a changed name cuts them off
    // from their senders.
    onMessage("ReviveFix", [this] { ReviveFix(); });
    onMessage("DestroyAllZombies", [this] { DestroyAllZombies(); });
}

void Block::resolve() {
    // Null means nothing was loaded or it was resolved already. Running again would append the
    // special spawns and slices a second time.
    if (pending_.is_null())
        return;
    GameObject* root = gameObject();
    const nlohmann::json d = std::move(pending_);
    pending_ = nullptr;
    // A missing key gives null, which refsAt turns into an empty list and the loops below pass
    // over.
    auto list = [&d](const char* key) { return d.contains(key) ? d[key] : nlohmann::json(); };
    simpleCoinSpawns = refsAt<CoinSpawn>(root, list("simpleCoinSpawns"), "coin spawn");
    complexCoinSpawns = refsAt<CoinSpawn>(root, list("complexCoinSpawns"), "coin spawn");
    gemsPositions = refsAt<GameObject>(root, list("gemsPositions"), "gem position");
    itemsPositions = refsAt<GameObject>(root, list("itemsPositions"), "item position");
    zombiesPositions = refsAt<GameObject>(root, list("zombiesPositions"), "zombie position");
    for (const auto& s : list("specialSpawns")) {
        SpecialZombSpawn spawn;
        spawn.spawnPoint = root->findChild(s.value("spawnPoint", ""));
        spawn.minDistance = s.value("minDistance", spawn.minDistance);
        for (const auto& t : s.value("zombieType", nlohmann::json::array())) {
            const int32_t type = SpecialZombSpawn::ParseType(t.get<std::string>());
            if (type >= 0)
                spawn.zombieType.push_back(type);
        }
        // A spawn without kinds would later ask for a draw from an empty range, and one without a
        // point has no place to spawn.
        if (spawn.spawnPoint && !spawn.zombieType.empty())
            specialSpawns.push_back(std::move(spawn));
        else
            Log::warning("Block " + root->name() + ": a special spawn needs a point and kinds");
    }
    for (const auto& s : list("blockSlices")) {
        BlockSlice slice;
        if (GameObject* r = root->findChild(s.value("rend", "")))
            slice.rend = r->getComponent<Renderer>();
        if (GameObject* c = root->findChild(s.value("coll", "")))
            slice.coll = c->getComponent<BoxCollider2D>();
        slice.canBeRemoved = s.value("canBeRemoved", slice.canBeRemoved);
        // Kept even when the renderer or collider was not found. ReviveFix pairs slices with the
        // children of "Colliders" by index, so leaving one out would shift all that follow.
        blockSlices.push_back(slice);
    }
    if (autoAssign && blockSlices.empty())
        AutoAssign();
}

void Block::start() {
    if (BlockManager* blocks = BlockManager::instance.get())
        destroyTarget = blocks->DestroyMargin();
    else
        destroyTarget = GameObject::find("$BlockDestroyMargin");
    randObstacle.clear();
    collectObstacleGroups(gameObject(), randObstacle);
    // The chances must be adjusted before StartBehaviour reads them. Transition blocks keep the
    // values of their template.
    if (!transition)
        ApplyDifficulty();
    // With 0 as the limit, zombie points at a world x of 0 or less stay empty.
    StartBehaviour(0);
    if (transition) {
        BlockManager* blocks = BlockManager::instance.get();
        GameObject* container = blocks ? blocks->blockContainer.get() : nullptr;
        // The container's first child is taken as the oldest block. If it has no Block component,
        // saveZone stays as it was.
        Block* oldest = container && container->childCount() > 0
                            ? container->child(0)->getComponent<Block>()
                            : nullptr;
        if (oldest)
            saveZone = Config::ZoneName(oldest->zone);
    }
}

void Block::ApplyDifficulty() {
    BlockManager* blocks =
        requireInstance(BlockManager::instance, "BlockManager", "a block keeps its difficulty");
    if (!blocks)
        return;
    // The difficulty's values are added to the template's, not put in their place: a ratio of 90
    // with 20 more is clamped to 100.
    const BlockDifficulty d = blocks->Difficulty(zone, distance());
    // A chance the template switched off stays off.
    auto add = [](int& ratio, int more) {
        if (ratio > 0)
            ratio = std::clamp(ratio + more, 0, 100);
    };
    add(zombieRatio, d.zombieRatio);
    add(itemsRatio, d.itemsRatio);
    add(simpleCoinSpawnsPercent, d.simpleCoinSpawnsPercent);
    // As with the ratios, 0 means switched off and must not be raised.
    if (maxBlocksToRemove > 0)
        maxBlocksToRemove += d.maxBlocksToRemove;
}

void Block::onEnable() {
    // Lets a block that is enabled again announce its zone once more.
    playedVoice = false;
}

// Gems are only started here. Their draws come a frame later, after the passes below have
// finished, while the other passes draw in exactly this order.
void Block::StartBehaviour(float x) {
    GenerateGems(x);
    GenerateCoins(x);
    GenerateItems();
    GenerateZombies(x);
    GenerateSpecialZombies(x);
    RemoveBlocks();
    for (const Ref<RandomizeObstacle>& group : randObstacle)
        if (RandomizeObstacle* r = group.get())
            r->Randomize(x);
}

// Builds the figure registered under kind, or a bare object with that name when there is none.
// Either way it becomes a child of the block.
GameObject* Block::placeFigure(const std::string& kind, Vec3 at) {
    BlockManager* blocks = BlockManager::instance.get();
    // The default iterator is only a filler for a missing manager. The test of blocks below comes
    // first, so it is never compared or read.
    const auto figure = blocks ? blocks->standInFigures.find(kind)
                               : std::map<std::string, nlohmann::json>::iterator();
    GameObject* g = blocks && figure != blocks->standInFigures.end()
                        ? Templates::instantiate(figure->second, at, {0, 0, 0}, gameObject())
                        : GameObject::create(kind, gameObject());
    // A bare object was created without a position, so it is moved here; one already in place is
    // left alone.
    if (g && !(g->transform().position() == at))
        g->transform().setPosition(at);
    return g;
}

// ---- The passes ----

void Block::GenerateGems(float x) {
    (void)x;  // gem positions are used wherever they are
    if (!tutorial())
        startRoutine(GenerateGemsIE());
}

Routine Block::GenerateGemsIE() {
    GameManager* gm = game();
    // The run must have reached the minimum distance and be strictly past the mark left by the
    // last gem.
    if (!gm || gemsRatio <= 0 || distance() < gm->minGemSpawnMeters ||
        distance() <= gm->nextGemSpawn)
        co_return;
    // The server's time decides whether a new gem allowance has begun. Its answer takes as
    // long as the network does, so the gems wait one frame on the last known time and the
    // answer serves the next block: a seed and a recording place the same gems on any network.
    if (FirebaseManager* fm = FirebaseManager::instance.get())
        fm->startRoutine(fm->GetTimeStamp());
    co_await wait::nextFrame();
    // Read again because the manager may have gone during the waited frame.
    gm = game();
    // The allowance as the run reads it: taken at its start and kept in its recording.
    DailyRewardManager* daily = DailyRewardManager::instance.get();
    const int32_t gemsTaken = daily ? daily->GemsTakenBeforePlacing() : 0;
    AssetBundle_Manager* abm = AssetBundle_Manager::instance.get();
    TemplateAsset* coin = abm ? abm->Load_GameObject_FromBundle("Coin", "scene") : nullptr;
    for (const Ref<GameObject>& p : gemsPositions) {
        // Drawn before the point is tested, so a missing point still uses up its number and later
        // draws of the stream stay the same.
        const auto a = draw(0, kChanceRange, "Spawn Gem");
        if (!a || !p)
            continue;
        // Equality passes on both sides: a ratio of 5 accepts draws 0 to 5, and a count equal to
        // kMaxGemsTaken still allows a gem.
        if (gemsRatio < *a || gemsTaken > kMaxGemsTaken)
            continue;
        const Vec3 at = p->transform().position();
        GameObject* gem = coin ? Templates::instantiate(coin, at, {0, 0, 0}, gameObject())
                               : placeFigure("Gem", at);
        if (!gem)
            continue;
        gem->setName("Gem");
        if (Coin* c = gem->getComponent<Coin>())
            c->SetGem(true);  // the gem flag, look and the animator's "Gem" flag
        placedGems.emplace_back(gem);
        // A gem at x 500 with a margin of 300 holds back later gem passes until the distance
        // exceeds 800. The mark is not checked again inside this loop, so one block may hold
        // several gems.
        if (gm)
            gm->nextGemSpawn = at.x + gm->gemSpawnMargin;
    }
}

void Block::GenerateCoins(float x) {
    if (!inRun())
        return;
    FrameTrace::called("Block.GenerateCoins", this);
    GameManager* gm = game();
    if (tutorial()) {
        // This phase places one complex formation and picks it with the global random source, so
        // it takes nothing from the seed streams. Restarting the cooldown first also holds when
        // the block has no formation.
        if (phase(Phase::LongJump)) {
            gm->currentComplexSpawnTimer = gm->complexSpawnCooldown;
            const int32_t n = static_cast<int32_t>(complexCoinSpawns.size());
            if (n == 0)
                return;
            const int32_t a = Random::global().range(0, std::max(1, n - 1));
            if (CoinSpawn* c = complexCoinSpawns[static_cast<size_t>(a)].get())
                c->Spawn(x);
            return;
        }
        // Of the remaining tutorial phases, only Run continues with the normal coin rules.
        if (!runPhase())
            return;
    }
    // A complex formation takes the place of the simple coins. The cooldown restarts before the
    // draw, and the block gets no simple coins even if that draw yields nothing.
    if (gm->currentComplexSpawnTimer == 0 && distance() >= gm->minComplexSpawnDistance &&
        !complexCoinSpawns.empty()) {
        gm->currentComplexSpawnTimer = gm->complexSpawnCooldown;
        const auto a =
            draw(0, static_cast<int32_t>(complexCoinSpawns.size()), "Spawn Complex Money");
        if (a)
            if (CoinSpawn* c = complexCoinSpawns[static_cast<size_t>(*a)].get())
                c->Spawn(x);
        return;
    }
    for (const Ref<CoinSpawn>& spawn : simpleCoinSpawns) {
        // Each spawn point uses its own number, including points that no longer exist.
        const auto a = draw(0, kChanceRange, "Spawn Simple Money");
        if (a && *a <= simpleCoinSpawnsPercent && spawn)
            spawn->Spawn(x);
    }
}

void Block::GenerateItems() {
    if ((tutorial() && !phase(Phase::PowerUps)) || itemsRatio <= 0 || !inRun())
        return;
    // One draw decides for the whole block. With an itemsRatio of 30, a draw of 42 leaves all
    // positions empty and a draw of 12 lets each of them try for an item.
    const auto a = draw(0, kChanceRange, "Item Chance");
    if (!a)
        return;
    // 0 always passes, because itemsRatio is known to be above 0 here.
    const int threshold = tutorial() ? 0 : *a;
    for (const Ref<GameObject>& p : itemsPositions) {
        if (itemsRatio < threshold || !p)
            continue;
        PowerUpManager* pm = PowerUpManager::instance.get();
        const std::string name = pm ? pm->GetAvailableItem() : std::string();
        // A non-empty name can only have come from pm, so pm needs no further null check.
        if (!name.empty() && pm->gameItem)
            if (GameObject* g = Templates::instantiate(
                    pm->gameItem.get(), p->transform().position(), {0, 0, 0}, gameObject()))
                if (GameItem* item = g->getComponent<GameItem>()) {
                    item->SetItem(name);
                    placedItems.emplace_back(g);
                }
        // The tutorial stops after the first existing position, whether or not an item could be
        // placed there.
        if (tutorial())
            break;
    }
}

void Block::GenerateZombies(float x) {
    // In the tutorial, zombies appear only in the Dash and Run phases.
    if (tutorial() && !phase(Phase::Dash) && !runPhase())
        return;
    if (!inRun())
        return;
    FrameTrace::called("Block.GenerateZombies", this);
    if (zombieRatio == 0 || distance() < game()->minZombieSpawnDistance)
        return;
    for (const Ref<GameObject>& p : zombiesPositions) {
        // The tutorial keeps this 0, which passes the ratio test without touching the seed stream.
        std::optional<int32_t> a = 0;
        if (!tutorial())
            a = draw(0, kChanceRange, "Spawn Zombie");
        HordeInfo* horde = HordeInfo::instance.get();
        // Tested after the draw, so a full horde or a missing point does not shift the numbers of
        // later points. CanSpawn is asked anew for each point whose draw succeeded.
        if (!a || *a > zombieRatio || !horde || !horde->CanSpawn() || !p || xOf(p) <= x)
            continue;
        TemplateAsset* zombie = horde->ZombieTemplate();
        BlockManager* blocks = BlockManager::instance.get();
        const Vec3 at = p->transform().position();
        // A copy built ahead wakes here as a fresh one would.
        GameObject* z =
            blocks ? blocks->prebuilt.Take(horde->zombiePrefab, zombie, at, gameObject()) : nullptr;
        // Without a copy built ahead the zombie is created now.
        if (!z && zombie)
            z = Templates::instantiate(zombie, at, {0, 0, 0}, gameObject());
        if (!z)
            continue;
        z->transform().setEulerAngles({0, 0, 0});
        // The first child is taken as the body and turned a quarter round on the y axis,
        // separately from the zombie's root.
        if (GameObject* body = z->child(0))
            body->transform().setEulerAngles({0, -90, 0});
        placedZombies.emplace_back(z);
        if (tutorial())
            break;
    }
}

void Block::GenerateSpecialZombies(float x) {
    if (!inRun())
        return;
    // The tutorial is exempt from the ratio and distance limits, but it places special zombies
    // only in its Run phase.
    if (!tutorial() && (zombieRatio == 0 || distance() < game()->minZombieSpawnDistance))
        return;
    if (tutorial() && !runPhase())
        return;
    for (const SpecialZombSpawn& s : specialSpawns) {
        // With x at 0 this also skips a point that no longer exists, since xOf gives 0 for it.
        // That matters because spawnPoint is used below without a check.
        if (!(tutorial() || distance() >= static_cast<float>(s.minDistance)) ||
            xOf(s.spawnPoint) <= x)
            continue;
        // The seed picks the kind first; the horde's chance for that kind then decides whether it
        // appears at all.
        const auto t = draw(0, static_cast<int32_t>(s.zombieType.size()), "Spawn Special Zombie");
        if (!t)
            continue;
        const auto type = static_cast<SpecialType>(s.zombieType[static_cast<size_t>(*t)]);
        HordeInfo* horde = HordeInfo::instance.get();
        if (!horde || !horde->GetChance(type))
            continue;
        if (TemplateAsset* special = horde->GetSpecial(type))
            if (GameObject* z = Templates::instantiate(
                    special, s.spawnPoint->transform().position(), {0, 0, 0}, gameObject())) {
                placedSpecials.emplace_back(z);
                Log::info("special zombie " +
                          SpecialZombSpawn::TypeName(static_cast<int32_t>(type)) + " at x " +
                          std::to_string(static_cast<int>(xOf(s.spawnPoint))));
            }
    }
}

void Block::RemoveBlocks() {
    GameManager* gm = game();
    if (!gm || distance() < gm->minBlockRemoveDistance || tutorial())
        return;
    std::vector<BlockSlice*> candidates;
    // The pointers stay valid because blockSlices neither grows nor shrinks during this pass.
    for (BlockSlice& s : blockSlices)
        if (s.canBeRemoved)
            candidates.push_back(&s);
    // The upper bound is excluded: a minimum of 0 and a maximum of 3 give 0, 1 or 2 slices. The
    // count and the picks below share one stream, so their order matters.
    const auto count = draw(minBlocksToRemove, maxBlocksToRemove, "Remove Block");
    if (!count)
        return;
    // Limited to what can be removed: a count of 4 with 2 candidates takes away 2, and without
    // candidates the loop does not run.
    blocksToRemove = std::min(*count, static_cast<int32_t>(candidates.size()));
    for (int i = 0; i < blocksToRemove; ++i) {
        const auto b = draw(0, static_cast<int32_t>(candidates.size()), "Remove Block");
        if (!b)
            return;
        candidates[static_cast<size_t>(*b)]->SetActive(false, false);
        // Taken off the list so that the next draw, now over a smaller range, cannot choose the
        // same slice again.
        candidates.erase(candidates.begin() + *b);
    }
}

// ---- Clearing ----

void Block::DestroyAllZombies() {
    for (const Ref<GameObject>& g : placedZombies)
        if (g) {
            // Zombies already killed or knocked away are left in place. An object without a Zombie
            // component is destroyed as well.
            Zombie* z = g->getComponent<Zombie>();
            if (!z || (!z->beenKilled && !z->beenImpulsed))
                GameObject::destroy(g.get());
        }
    // A special zombie placement may be a group (bats): each living one goes.
    for (const Ref<GameObject>& g : placedSpecials)
        if (g)
            for (ZombieSpecial* s : g->getComponentsInChildren<ZombieSpecial>(true))
                if (!s->dead)
                    GameObject::destroy(s->gameObject());
}

void Block::ReviveFix() {
    // Unlike DestroyAllZombies, this kills through EnemyHit instead of destroying the objects
    // directly.
    for (const Ref<GameObject>& g : placedZombies)
        if (g)
            if (Zombie* z = g->getComponent<Zombie>())
                EnemyHit{z}.KillNow();
    for (const Ref<GameObject>& g : placedSpecials)
        if (g)
            for (ZombieSpecial* s : g->getComponentsInChildren<ZombieSpecial>(true))
                if (const EnemyHit hit{nullptr, s}; hit.Alive())
                    hit.KillNow();
    for (const char* name : {"Andamio Container", "Mine Container"})
        if (GameObject* c = gameObject()->findChild(name))
            c->setActive(false);
    GameObject* colliders = gameObject()->findChild("Colliders");
    if (!colliders)
        return;
    for (size_t i = 0; i < colliders->childCount(); ++i) {
        GameObject* c = colliders->child(i);
        if (!c->activeSelf())
            continue;
        // Whatever hangs below an active collider is switched off before the collider itself is
        // dealt with.
        for (size_t k = 0; k < c->childCount(); ++k)
            c->child(k)->setActive(false);
        // An obstacle is told it was hit. Any other child is matched to the slice with its index,
        // and the object comparison guards against lists that do not line up.
        if (Obstacle* o = c->getComponent<Obstacle>())
            o->Impact();
        else if (i < blockSlices.size() && blockSlices[i].coll &&
                 blockSlices[i].coll->gameObject() == c)
            blockSlices[i].SetActive(true, false);
    }
}

// Makes one slice for each child of "Colliders" and looks up its model piece by number, counting
// from 1: child 0 belongs to the piece ending in "_1". A child without a matching piece keeps its
// slice, so the indices still agree, but it is not removable.
void Block::AutoAssign() {
    GameObject* colliders = gameObject()->findChild("Colliders");
    GameObject* model = gameObject()->findChild("Model");
    GameObject* first = model && model->childCount() > 0 ? model->child(0) : nullptr;
    if (!colliders)
        return;
    blockSlices.resize(colliders->childCount());
    for (size_t i = 0; i < colliders->childCount(); ++i) {
        BlockSlice& s = blockSlices[i];
        s.coll = colliders->child(i)->getComponent<BoxCollider2D>();
        const std::string name = "Bloque_Parque-Z.Industrial_" + std::to_string(i + 1);
        Log::info(name);
        GameObject* piece = first ? first->findChild(name) : nullptr;
        s.rend = piece ? piece->getComponent<Renderer>() : nullptr;
        s.canBeRemoved = piece != nullptr;
    }
}

// ---- Each frame ----

void Block::update() {
    // The position is the block's middle, so a block 40 wide at x 100 reaches from 80 to 120.
    const Vec3 c = transform().position();
    const float half = width * 0.5f;
    if (transition)
        if (PlayerController* runner = PlayerController::instance.get()) {
            const float x = runner->transform().position().x;
            // The zone is announced once, when the runner reaches the block's right edge.
            if (x >= c.x + half && !playedVoice) {
                playedVoice = true;
                if (SoundManager* s = SoundManager::instance.get())
                    s->PlayVoice("Zona Nueva", "Tobrin", true);
                BlockManager* blocks = BlockManager::instance.get();
                if (GameManager* gm = game(); gm && blocks)
                    gm->Call_Zone("zone_" + Config::ZoneName(blocks->GetCurrentBlock().zone));
            }
            // The light dims from kSunEdge inside the left edge and returns from kSunEdge before
            // the right edge. The flags start each fade only once.
            if (x >= c.x - half + kSunEdge && !sunDown) {
                sunDown = true;
                // Stored before the fade changes it, as both the restoring fade and onDestroy
                // return to this value.
                if (GameManager* gm = game(); gm && gm->sun)
                    sunBefore_ = gm->sun->intensity;
                startRoutine(SunFade(false));
            }
            if (x >= c.x + half - kSunEdge && !sunUp) {
                sunUp = true;
                startRoutine(SunFade(true));
            }
        }
    // The removal begins once the margin object has passed the right edge. Its routine belongs to
    // the destroyer, not to this block.
    if (destroyTarget && destroyTarget->transform().position().x > c.x + half)
        if (BlockDestroyer* d = BlockDestroyer::instance.get())
            d->startRoutine(d->DestroyBlock(this));
}

Routine Block::SunFade(bool add) {
    GameManager* gm = game();
    Ref<Light> sun = gm ? gm->sun : Ref<Light>();
    if (!sun)
        co_return;
    // Starting a fade raises the counter, and a fade holding an older number ends at its next
    // frame. This keeps two fades from writing the intensity by turns.
    const int fade = ++sunFade_;
    const float from = sun->intensity;
    // Dimming goes 0.3 down; the restore returns to the light from before the dimming, from
    // wherever a dimming still under way has brought it.
    const float target = add ? sunBefore_ : from - kSunFadeStep;
    for (float t = 0; t <= 1;) {
        co_await wait::nextFrame();
        // The light may have been destroyed during the wait, so it is tested again before each
        // write.
        if (!sun || fade != sunFade_)
            co_return;
        t += Time::deltaTime();
        // The clamp makes the last step land exactly on the target: a t of 0.98 plus a frame of
        // 0.03 counts as 1. The fade lasts about one second.
        sun->intensity = from + (target - from) * std::clamp(t, 0.0f, 1.0f);
    }
    // Reached only by a fade that ran to its end, so the flag is true only after a completed
    // restore.
    sunRestored_ = add;
}

void Block::onDestroy() {
    // A block that goes away before its restoring fade has finished would leave the level dim, so
    // the stored intensity is put back at once.
    if (!transition || !sunDown || sunRestored_)
        return;
    GameManager* gm = game();
    if (Light* sun = gm ? gm->sun.get() : nullptr)
        sun->intensity = sunBefore_;
}

Routine Block::DestroyDelay(float delay) {
    // Set before the wait, so the block already counts as destroyed while the delay runs. A delay
    // of 0 or less destroys it without waiting a frame.
    destroyed = true;
    while (delay > 0) {
        co_await wait::nextFrame();
        delay -= Time::deltaTime();
    }
    GameObject::destroy(gameObject());
}

}  // namespace tobrin
