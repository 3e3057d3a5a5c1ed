#include "enemies/HordeInfo.h"

#include <nlohmann/json.hpp>

#include "core/CameraGroupTrack.h"
#include "platform/Random.h"
#include "platform/Template.h"

namespace tobrin {
using namespace platform;

void HordeInfo::awake() {
    instance = this;
    if (pending_.is_object()) {
        if (pending_.contains("zombiesInHorde"))
            for (const auto& z : pending_["zombiesInHorde"]) {
                zombiesInHorde.emplace_back();
                zombiesInHorde.back().load(z, gameObject());
            }
        if (pending_.contains("jumpZombie"))
            jumpZombie = gameObject()->findChild(pending_["jumpZombie"].get<std::string>());
    }
    pending_ = nullptr;
}

void HordeInfo::load(const nlohmann::json& data) {
    Component::load(data);
    pending_ = data;
}

void HordeInfo::Randomize() {
    for (HordeZombie& z : zombiesInHorde)
        if (z.randomize && !z.body.empty())
            z.Randomize(Random::global().range(0, static_cast<int32_t>(z.body.size())));
}

void HordeInfo::Effect() {
    if (CameraGroupTrack* group = CameraGroupTrack::instance.get())
        if (ParticleSystem* dust = group->effect.get())
            dust->clear();
}

void HordeInfo::registerType() {
    ComponentRegistry::add<HordeInfo>("HordeInfo");
}

}  // namespace tobrin
