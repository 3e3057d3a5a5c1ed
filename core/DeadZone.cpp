/*
 * Catches what falls out of the level. The trigger is held at a fixed height, and its enter
 * message either reports the runner's death to the run manager or starts a delayed respawn for a
 * follower.
 */
#include "core/DeadZone.h"

#include <nlohmann/json.hpp>

#include "core/GameManager.h"
#include "haptics/OWOTCPClient.h"
#include "haptics/VestSensations.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider2D.h"
#include "player/TobrinFollower.h"

namespace tobrin {
using namespace platform;

void DeadZone::awake() {
    onMessage("OnTriggerEnter2D",
              [this](const std::any& arg) { OnTriggerEnter2D(Collider2D::fromMessage(arg)); });
}

void DeadZone::load(const nlohmann::json& data) {
    Component::load(data);
    platform::Fields f(data);
    f.get("limitY", limitY);
    f.get("dontKill", dontKill);
}

void DeadZone::update() {
    const Vec3 p = transform().position();
    // Only the height is reset each frame, so the zone may travel sideways with a parent but does
    // not rise or sink with it.
    transform().setPosition({p.x, limitY, p.z});
}

void DeadZone::OnTriggerEnter2D(Collider2D* other) {
    GameManager* gm = GameManager::instance.get();
    // These conditions hold for followers too: with dontKill set, a fallen follower is not brought
    // back either.
    if (!other || !gm || gm->inRevivingMenu || dontKill || !gm->inGame)
        return;
    GameObject* go = other->gameObject();
    if (go->compareTag("Player") && !gm->reviveInmortality) {
        if (gm->DeathReported())
            return;  // already dying: counted once
        OWOTCPClient::send(vest::kFall);
        gm->stats.fallDeaths += 1;
        gm->KillPlayer();
    } else if (TobrinFollower* follower = go->getComponentInParent<TobrinFollower>()) {
        follower->velocityV = 1;
        startRoutine(RespawnFollower(follower));
    }
}

Routine DeadZone::RespawnFollower(Ref<TobrinFollower> follower) {
    co_await wait::realSeconds(kRespawnDelay);
    // The follower may be gone after the wait, so the reference is checked again.
    if (TobrinFollower* f = follower.get())
        f->Respawn();
}

}  // namespace tobrin
