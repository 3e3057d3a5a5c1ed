#include "level/RandomizeActiveObj.h"

#include "level/SeedManager.h"
#include "platform/base/Log.h"
#include "platform/core/Fields.h"
#include "platform/core/Template.h"
#include "services/DataManager.h"

namespace tobrin {
using namespace platform;

void RandomizeActiveObj::registerType() {
    ComponentRegistry::add<RandomizeActiveObj>("RandomizeActiveObj");
}

void RandomizeActiveObj::load(const nlohmann::json& d) {
    Component::load(d);
    Fields f(d);
    f.get("randomizeChance", randomizeChance);
    f.get("decal", decal);
    f.markRead("objects");  // found in awake, once the whole tree exists
    pending_ = d;
}

void RandomizeActiveObj::awake() {
    const nlohmann::json d = std::move(pending_);
    pending_ = nullptr;
    objects.clear();
    if (d.is_object() && d.contains("objects") && d["objects"].is_array()) {
        for (const auto& path : d["objects"]) {
            GameObject* g =
                path.is_string() ? gameObject()->findChild(path.get<std::string>()) : nullptr;
            if (g)
                objects.emplace_back(g);
            else
                Log::warning("RandomizeActiveObj: no object at " + path.dump());
        }
    } else {
        for (size_t i = 0; i < gameObject()->childCount(); ++i)
            objects.emplace_back(gameObject()->child(i));
    }
    SeedManager* seeds = SeedManager::instance.get();
    if (!seeds)
        return;
    const int32_t r = seeds->GetRandom(0, 100, "Random Obj Chance").value_or(101);
    shown = -1;
    if (r <= randomizeChance && !objects.empty())
        shown =
            seeds->GetRandom(0, static_cast<int32_t>(objects.size()), "Random Obj").value_or(-1);
    // Decals are hidden at the lowest quality after the draws, so the streams move the same
    // way at every quality (the settings file is not part of a recording).
    DataManager* data = DataManager::instance.get();
    if (decal && (!data || data->localData.qualitySettings == 0))
        shown = -1;
    for (size_t i = 0; i < objects.size(); ++i)
        if (GameObject* g = objects[i].get())
            g->setActive(static_cast<int>(i) == shown);
}

}  // namespace tobrin
