/*
 * Switches on a particle object when the startParticles message arrives and the quality setting is
 * above 1; load keeps the object's reference and awake resolves it.
 */
#include "player/ParticlesArms.h"

#include <functional>

#include <nlohmann/json.hpp>

#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/Template.h"
#include "services/DataManager.h"

namespace tobrin {

using namespace platform;

void ParticlesArms::awake() {
    if (pending_.is_object())
        Particles = Templates::findReference(pending_, "Particles", gameObject(), "arm particles");
    // The reference is needed once. Null is not an object, so another awake would skip the lookup.
    pending_ = nullptr;
    onMessage("startParticles", std::function<void()>([this] { startParticles(); }));
}

void ParticlesArms::startParticles() {
    const DataManager* data = DataManager::instance.get();
    if (GameObject* p = Particles.get(); p && data && data->localData.qualitySettings > 1)
        p->setActive(true);
}

// Only the raw reference is kept here, because it is looked up from the object in awake.
void ParticlesArms::load(const nlohmann::json& data) {
    Component::load(data);
    Fields f(data);
    pending_ = nlohmann::json::object();
    if (f.has("Particles"))
        pending_["Particles"] = f.raw("Particles");
}

void ParticlesArms::registerType() {
    ComponentRegistry::add<ParticlesArms>("ParticlesArms");
}

}  // namespace tobrin
