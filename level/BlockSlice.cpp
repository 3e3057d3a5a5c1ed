/*
 * Opens and closes a hole in the floor without destroying anything: SetActive switches the slice's
 * renderers and moves its collider between the ground layer and one meant to collide with nothing.
 * The layer numbers are looked up by name at each call, with fixed fallbacks. Where the project
 * does not name the removed layer, EnsureRemovedFloorLayer has to run before slices are removed,
 * or the fallback layer keeps whatever collisions it had.
 */
#include "level/BlockSlice.h"

#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/render/ParticleSystem.h"
#include "services/DataManager.h"

namespace tobrin {
using namespace platform;

namespace {

constexpr const char* kPoison = "Poison";

void showRenderers(GameObject* g, bool visible) {
    for (size_t i = 0; i < g->childCount(); ++i) {
        GameObject* c = g->child(i);
        for (Renderer* r : c->getComponents<Renderer>())
            r->visible = visible;
        showRenderers(c, visible);
    }
}

// The removed floor's poison plays only with effects on and at a quality above the lowest.
bool poisonEffectsOn() {
    DataManager* data = DataManager::instance.get();
    return data && data->localData.qualitySettings > 0;
}

}  // namespace

int BlockSlice::GroundLayer() {
    return Layers::nameToLayer("Ground", kDefaultGroundLayer);
}

int BlockSlice::RemovedFloorLayer() {
    return Layers::nameToLayer("RemovedFloor", kDefaultRemovedFloorLayer);
}

void BlockSlice::EnsureRemovedFloorLayer() {
    if (Layers::nameToLayer("RemovedFloor") >= 0 ||
        !Layers::name(kDefaultRemovedFloorLayer).empty())
        return;
    Layers::setName(kDefaultRemovedFloorLayer, "RemovedFloor");
    // The loop takes in the layer itself, so two removed slices do not collide with each other
    // either.
    for (int other = 0; other < Layers::kCount; ++other)
        Layers::setCollision(kDefaultRemovedFloorLayer, other, false);
}

void BlockSlice::SetActive(bool active, bool justPoison) {
    isActive = active;
    if (!justPoison)
        if (Renderer* r = rend.get()) {
            // showRenderers covers only what lies below the object, so the slice's own renderer is
            // set separately.
            showRenderers(r->gameObject(), isActive);
            r->visible = isActive;
        }
    BoxCollider2D* c = coll.get();
    if (!c)
        return;
    GameObject* g = c->gameObject();
    if (!justPoison) {
        g->setLayer(isActive ? GroundLayer() : RemovedFloorLayer());
        // Poison is spared because its effect is looked up and played below.
        for (size_t i = 0; i < g->childCount(); ++i)
            if (g->child(i)->name() != kPoison)
                g->child(i)->setActive(false);
    }
    if (isActive)
        return;
    GameObject* poison = g->findChild(kPoison);
    ParticleSystem* effect = poison ? poison->getComponent<ParticleSystem>() : nullptr;
    if (!effect)
        return;
    if (poisonEffectsOn()) {
        effect->play();
    } else if (effect->isPlaying()) {
        effect->clear();
        effect->stop();
    }
}

}  // namespace tobrin
