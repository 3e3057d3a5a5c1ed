/*
 * Emits coins on a timer, then sends its own object a direction message once. load keeps the raw
 * JSON so that awake can look up the spawn point in the finished tree. From then on update runs
 * the timer, calls Emit until the count reaches `spawns`, and ends with FlyOff.
 */
#include "level/CoinSpawnRepeat.h"

#include <set>

#include "boot/AssetBundle_Manager.h"
#include "level/AutoDestroy.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/Template.h"
#include "platform/physics/Rigidbody2D.h"

namespace tobrin {
using namespace platform;

void CoinSpawnRepeat::registerType() {
    ComponentRegistry::add<CoinSpawnRepeat>("CoinSpawnRepeat");
}

void CoinSpawnRepeat::load(const nlohmann::json& d) {
    Component::load(d);
    Fields f(d);
    f.get("coinPrefab", coinPrefab);
    f.get("spawnDelay", spawnDelay);
    f.get("spawns", spawns);
    f.getVec3("translateValue", translateValue);
    f.markRead("spawnTransform");  // found in awake, once the whole tree exists
    pending_ = d;
}

void CoinSpawnRepeat::awake() {
    const nlohmann::json d = std::move(pending_);
    pending_ = nullptr;
    if (d.is_object() && d.contains("spawnTransform"))
        spawnTransform =
            Templates::findReference(d, "spawnTransform", gameObject(), "CoinSpawnRepeat");
}

void CoinSpawnRepeat::update() {
    if (currentSpawns < spawns) {
        // The frame that finds the timer full emits without adding its own time. With a delay of
        // 0.65 and frames of 0.25 s the timer reads 0.25, 0.5, 0.75, and the coin comes on the
        // fourth frame.
        if (currentTimer < spawnDelay) {
            currentTimer += Time::deltaTime();
        } else {
            currentTimer = 0;
            // Counted before Emit and whether or not a coin appears, so a missing template can't
            // hold back the fly-off.
            ++currentSpawns;
            Emit();
        }
    }
    // Checked after the emission, so the last coin and the message fall in the same frame. With
    // `spawns` at 0 the object flies off at its first update.
    if (currentSpawns >= spawns && !end) {
        end = true;
        FlyOff();
    }
}

void CoinSpawnRepeat::Emit() {
    AssetBundle_Manager* abm = AssetBundle_Manager::instance.get();
    TemplateAsset* t = abm ? abm->Load_GameObject_FromBundle(coinPrefab, "scene") : nullptr;
    if (!t) {
        static std::set<std::string> told;
        if (told.insert(coinPrefab).second)
            Log::warning("CoinSpawnRepeat: no coin template \"" + coinPrefab +
                         "\" in the scene bundle");
        return;
    }
    GameObject* from = spawnTransform ? spawnTransform.get() : gameObject();
    GameObject* c =
        Templates::instantiate(t, from->transform().position(), from->transform().eulerAngles());
    if (!c)
        return;
    // A template without a body is given one, because the drop force below needs it.
    Rigidbody2D* rb = c->getComponent<Rigidbody2D>();
    if (!rb)
        rb = c->addComponent<Rigidbody2D>();
    c->addComponent<AutoDestroy>()->destroyDelay = kCoinLifetime;
    rb->addForce(kDropForce);
}

void CoinSpawnRepeat::FlyOff() {
    // The object's mover takes the direction; without one the fountain stays where it is.
    gameObject()->sendMessage("SetDirection", std::any(translateValue));
}

}  // namespace tobrin
