/*
 * Picks one coin pattern by weight and places it under the spawn point in place of the children it
 * had. load fills the weighted table from JSON; Spawn then sums the weights, draws a place from
 * the seed manager and lets PatternAt turn that place into a template name. The template comes
 * from the "scene" bundle, and the block manager's prebuilt copies are tried before a new one is
 * instantiated.
 */
#include "level/CoinSpawn.h"

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "boot/AssetBundle_Manager.h"
#include "level/BlockManager.h"
#include "level/SeedManager.h"
#include "platform/base/Log.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/Template.h"
#include "tools/TutorialManager.h"

namespace tobrin {
using namespace platform;

void CoinSpawn::registerType() {
    ComponentRegistry::add<CoinSpawn>("CoinSpawn");
}

void CoinSpawn::load(const nlohmann::json& d) {
    Component::load(d);
    Fields f(d);
    // Without the key the current table stays. With it the table is emptied first, so a value that
    // is not a list leaves no patterns.
    if (!f.has("prefabs"))
        return;
    const nlohmann::json& list = f.raw("prefabs");
    prefabs.clear();
    if (!list.is_array()) {
        Log::warning("CoinSpawn: \"prefabs\" is not a list");
        return;
    }
    for (const auto& p : list) {
        if (!p.is_object() || !p.contains("coin") || !p["coin"].is_string()) {
            Log::warning("CoinSpawn: a pattern without a template name: " + p.dump());
            continue;
        }
        // A missing "index" gives weight 1. Zero and negative weights are kept in the table but
        // can't be drawn.
        prefabs.push_back({p["coin"].get<std::string>(), p.value("index", 1)});
    }
}

std::vector<std::string> CoinSpawn::WeightedList(const std::vector<CoinInfo>& prefabs) {
    std::vector<std::string> list;
    for (const CoinInfo& p : prefabs)
        for (int32_t i = 0; i < p.index; ++i)
            list.push_back(p.coin);
    return list;
}

// Takes each weight off `place` until the rest falls inside an entry. With weights 2, 0, 3 and
// place 3: 3 is not below 2, so 1 is left, the zero weight is skipped, and 1 < 3 picks the third
// entry. The result refers into `prefabs`, so it must not outlive a change of that table.
const std::string& CoinSpawn::PatternAt(const std::vector<CoinInfo>& prefabs, int32_t place) {
    static const std::string none;
    for (const CoinInfo& p : prefabs) {
        if (p.index <= 0)
            continue;
        if (place < p.index)
            return p.coin;
        place -= p.index;
    }
    return none;
}

void CoinSpawn::Spawn(float x) {
    const Vec3 at = transform().position();
    if (at.x < x)
        return;
    ++spawns;
    GameObject* self = gameObject();
    for (size_t i = 0; i < self->childCount(); ++i)
        GameObject::destroy(self->child(i));
    // The draw indexes the weighted list (each pattern repeated by its weight); the list is
    // walked by weight instead of being built at every spawn.
    int32_t total = 0;
    // Negative weights count as 0, just as PatternAt skips them; the two must agree, or a place
    // below `total` could miss the table.
    for (const CoinInfo& p : prefabs)
        total += std::max<int32_t>(0, p.index);
    if (total == 0)
        return;
    SeedManager* seeds = SeedManager::instance.get();
    const auto a = seeds ? seeds->GetRandom(0, total, "Randomize Money") : std::nullopt;
    if (!a)
        return;
    const std::string& chosen = PatternAt(prefabs, *a);
    // The draw comes before this check, so it is taken even when the tutorial then drops the
    // pattern.
    if (TutorialManager* t = TutorialManager::instance.get())
        if (t->playingTutorial && t->tutorialPhase == TutorialManager::TutorialPhase::LongJump &&
            chosen != kTutorialPattern)
            return;
    AssetBundle_Manager* abm = AssetBundle_Manager::instance.get();
    TemplateAsset* pattern = abm ? abm->Load_GameObject_FromBundle(chosen, "scene") : nullptr;
    if (!pattern) {
        // The set is shared by all spawn points, so a missing name is reported once and not at
        // every spawn.
        static std::set<std::string> told;
        if (told.insert(chosen).second)
            Log::warning("CoinSpawn: no coin pattern \"" + chosen + "\" in the scene bundle");
        return;
    }
    // A copy built ahead wakes here as a fresh one would.
    BlockManager* blocks = BlockManager::instance.get();
    if (!(blocks && blocks->prebuilt.Take(chosen, pattern, at, self)))
        Templates::instantiate(pattern, at, {0, 0, 0}, self);
}

void CoinSpawn::Rename() {
    gameObject()->setName("CoinSpawn " + std::to_string(gameObject()->siblingIndex() + 1));
}

}  // namespace tobrin
