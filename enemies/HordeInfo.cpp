/*
 * Keeps the data the horde's zombies share and hands it out through a single instance. Loading
 * happens in two steps: load reads plain values and keeps the JSON, and awake resolves object
 * references and reads the look names from the zombie template. Those names and the list of looks
 * in use drive RandomInt, AddZombie, RemoveZombie and the canSpawn flag. Special zombies are paced
 * by the chance counters, which GetChance advances on each request and the routines started by
 * CallTimers advance with time. CallTimers is needed once per run, because its routines end when
 * the game leaves play.
 */
#include "enemies/HordeInfo.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "boot/AssetBundle_Manager.h"
#include "core/CameraGroupTrack.h"
#include "core/GameManager.h"
#include "level/SpecialZombSpawn.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/SingleInstance.h"
#include "platform/core/Template.h"

namespace tobrin {
using namespace platform;

void HordeInfo::load(const nlohmann::json& data) {
    Component::load(data);
    // The whole JSON is kept because the references in it can only be resolved in awake, which
    // drops the copy when it has finished.
    pending_ = data;
    Fields f(data);
    f.get("totalIndex", totalIndex);
    f.get("zombiePrefab", zombiePrefab);
    f.get("deadSound", deadSound);
    if (const nlohmann::json& list = f.raw("specialZombies"); list.is_array())
        for (const auto& s : list) {
            const int32_t t = SpecialZombSpawn::ParseType(s.value("type", std::string()));
            const std::string name = s.value("template", std::string());
            // A negative type would become an invalid SpecialType in the cast below, so such an
            // entry is skipped and the rest of the list still loads.
            if (t < 0 || name.empty()) {
                Log::warning("HordeInfo: special zombie entry without a known type or template");
                continue;
            }
            specialZombies.push_back({static_cast<SpecialType>(t), name});
        }
    if (const nlohmann::json& list = f.raw("zombieChance"); list.is_array())
        for (const auto& c : list) {
            zombieChance.emplace_back();
            zombieChance.back().load(c);
        }
    // The horde's figures and objects are found in awake, once the whole tree exists.
    for (const char* key : {"zombiesInHorde", "jumpZombie", "effect"})
        f.markRead(key);
}

void HordeInfo::awake() {
    platform::claimInstance(instance, this, platform::InstancePolicy::Overwrite);
    hordeObject = gameObject();
    if (pending_.is_object()) {
        if (pending_.contains("zombiesInHorde"))
            for (const auto& z : pending_["zombiesInHorde"]) {
                zombiesInHorde.emplace_back();
                zombiesInHorde.back().load(z, gameObject());
            }
        if (pending_.contains("jumpZombie"))
            jumpZombie = gameObject()->findChild(pending_["jumpZombie"].get<std::string>());
        if (pending_.contains("effect"))
            if (GameObject* g =
                    Templates::findReference(pending_, "effect", gameObject(), "HordeInfo"))
                effect = g->getComponent<ParticleSystem>();
    }
    pending_ = nullptr;
    // The looks come from the zombie template itself, so the two can never disagree.
    lookNames.clear();
    // RandomInt returns an index into this list, and Zombie::awake uses it on its own
    // zombiesInPrefab. Both must therefore keep the template's order, which is why a look without
    // a name is still added, as an empty string.
    if (TemplateAsset* t = ZombieTemplate())
        for (const auto& c : t->data.value("components", nlohmann::json::array()))
            if (c.value("type", std::string()) == "Zombie")
                for (const auto& look : c.value("zombiesInPrefab", nlohmann::json::array()))
                    lookNames.push_back(look.value("name", std::string()));
    if (lookNames.empty())
        Log::warning("HordeInfo: the zombie template \"" + zombiePrefab + "\" has no looks");
}

void HordeInfo::update() {
    if (ParticleSystem* e = effect.get())
        if (!e->isPlaying())
            e->play();
}

TemplateAsset* HordeInfo::ZombieTemplate() const {
    AssetBundle_Manager* abm = AssetBundle_Manager::instance.get();
    return abm ? abm->Load_GameObject_FromBundle(zombiePrefab, "scene") : nullptr;
}

// Only picks an index and reserves nothing. The caller has to record the name, as Zombie::awake
// does with AddZombie, or the next draw may return the same look.
int32_t HordeInfo::RandomInt() {
    const int32_t n = static_cast<int32_t>(lookNames.size());
    if (n == 0)
        return 0;
    auto used = [&](int32_t i) {
        return std::find(zombiesInScene.begin(), zombiesInScene.end(),
                         lookNames[static_cast<size_t>(i)]) != zombiesInScene.end();
    };
    // Draw until a free look comes up, but never without bound: after enough misses take the
    // first free look, or any look when all are taken.
    for (int tries = 0; tries < kMaxLookDraws; ++tries) {
        // The upper bound must be exclusive, since the result indexes lookNames directly.
        const int32_t i = Random::global().range(0, n);
        if (!used(i))
            return i;
    }
    for (int32_t i = 0; i < n; ++i)
        if (!used(i))
            return i;
    Log::warning("HordeInfo: every zombie look is in use");
    return 0;
}

void HordeInfo::AddZombie(const std::string& zomb) {
    zombiesInScene.push_back(zomb);
    // With five looks, the fifth name added makes 5 >= 5 and stops spawning; one removal leaves 4
    // < 5 and allows it again.
    if (zombiesInScene.size() >= lookNames.size())
        canSpawn = false;
}

void HordeInfo::RemoveZombie(const std::string& zomb) {
    auto it = std::find(zombiesInScene.begin(), zombiesInScene.end(), zomb);
    // Erases one entry only, so when a look had to be shared the other wearer's claim remains. An
    // unknown name changes nothing.
    if (it != zombiesInScene.end())
        zombiesInScene.erase(it);
    if (zombiesInScene.size() < lookNames.size())
        canSpawn = true;
}

// Starts from an empty list, so names added earlier through AddZombie are forgotten too. Each pick
// is recorded before the next draw, which is what keeps the figures distinct while free looks
// last.
void HordeInfo::Randomize() {
    added.clear();
    zombiesInScene.clear();
    for (HordeZombie& z : zombiesInHorde) {
        if (!z.randomize || z.body.empty())
            continue;
        const int32_t i = RandomInt();
        added.push_back(i);
        z.Randomize(i);
        // Without any looks RandomInt still returns 0, which would be out of range here.
        if (static_cast<size_t>(i) < lookNames.size())
            zombiesInScene.push_back(lookNames[static_cast<size_t>(i)]);
    }
    canSpawn = zombiesInScene.size() < lookNames.size();
}

bool HordeInfo::GetChance(SpecialType special) {
    // Asking has a side effect: Spawn moves the kind's counter on, so call this once per spawn
    // opportunity. The first entry of the kind decides, and a kind without an entry never spawns.
    for (SpecialChance& c : zombieChance)
        if (c.type == special)
            return c.Spawn();
    return false;
}

TemplateAsset* HordeInfo::GetSpecial(SpecialType kind) const {
    AssetBundle_Manager* abm = AssetBundle_Manager::instance.get();
    for (const Special& s : specialZombies)
        if (s.type == kind)
            return abm ? abm->Load_GameObject_FromBundle(s.templateName, "scene") : nullptr;
    return nullptr;
}

void HordeInfo::CallTimers() {
    for (size_t i = 0; i < zombieChance.size(); ++i)
        startRoutine(ChanceTimer(i));
}

// Takes an index instead of a reference because the vector may change while the routine is
// suspended; the bound is checked again each frame for the same reason.
Routine HordeInfo::ChanceTimer(size_t index) {
    if (index >= zombieChance.size())
        co_return;
    // Reset comes before the wait, so the cycle is already fresh when play begins.
    zombieChance[index].Reset();
    auto inGame = [] { return GameManager::instance && GameManager::instance->inGame; };
    co_await wait::until([&] { return inGame(); });
    while (inGame()) {
        if (index < zombieChance.size())
            zombieChance[index].Tick(static_cast<float>(Time::deltaTime()));
        co_await wait::nextFrame();
    }
}

void HordeInfo::Effect() {
    if (CameraGroupTrack* group = CameraGroupTrack::instance.get())
        if (ParticleSystem* dust = group->effect.get())
            dust->clear();
    if (ParticleSystem* e = effect.get())
        e->clear();
}

std::string HordeInfo::DeadSound() const {
    if (deadSound.empty())
        return {};
    const int32_t i = Random::global().range(0, static_cast<int32_t>(deadSound.size()));
    return deadSound[static_cast<size_t>(i)];
}

void HordeInfo::registerType() {
    ComponentRegistry::add<HordeInfo>("HordeInfo");
}

}  // namespace tobrin
