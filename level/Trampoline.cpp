/*
 * Throws the runner once: awake subscribes to the trigger message, and the first collider that
 * belongs to a PlayerController sets the flag and gets the impulse.
 */
#include "level/Trampoline.h"

#include "platform/core/GameObject.h"
#include "platform/core/Template.h"
#include "platform/physics/Collider2D.h"
#include "player/PlayerController.h"

namespace tobrin {
using namespace platform;

void Trampoline::registerType() {
    ComponentRegistry::add<Trampoline>("Trampoline");
}

void Trampoline::awake() {
    onMessage("OnTriggerEnter2D", [this](const std::any& arg) {
        Collider2D* other = Collider2D::fromMessage(arg);
        if (jumped || !other)
            return;
        // Other colliders leave the flag alone, so they do not use up the throw.
        if (PlayerController* runner =
                other->gameObject()->getComponentInParent<PlayerController>()) {
            jumped = true;
            runner->Impulse(kThrowForce);
        }
    });
}

}  // namespace tobrin
