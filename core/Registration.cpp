/*
 * Enters the component types under the names that templates use, two through their own
 * registerType and three directly; the static flag makes a repeated call return before it adds a
 * type again.
 */
#include "core/Registration.h"

#include "core/CameraGroupTrack.h"
#include "core/DeadZone.h"
#include "core/GameManager.h"
#include "core/Shake.h"
#include "core/WordSprite.h"
#include "platform/core/Template.h"

namespace tobrin {

void RegisterCoreTypes() {
    static bool done = false;
    if (done)
        return;
    done = true;
    WordSprite::registerType();
    GameManager::registerType();
    platform::ComponentRegistry::add<CameraGroupTrack>("CameraGroupTrack");
    platform::ComponentRegistry::add<Shake>("Shake");
    platform::ComponentRegistry::add<DeadZone>("DeadZone");
}

}  // namespace tobrin
