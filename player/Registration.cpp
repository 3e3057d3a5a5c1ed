#include "player/Registration.h"

#include "platform/core/Template.h"
#include "player/Body.h"
#include "player/InputFrame_Manager.h"
#include "player/PlayerController.h"
#include "player/TobrinFollower.h"

namespace tobrin {

void RegisterPlayerTypes() {
    static bool done = false;
    if (done)
        return;
    done = true;
    PlayerController::registerType();
    platform::ComponentRegistry::add<InputFrame_Manager>("InputFrame_Manager");
    TobrinFollower::registerType();
    Body::registerType();
}

}  // namespace tobrin
