/*
 * Puts the platform's component types on record behind a static flag, so later calls return at
 * once. The flag goes up before the first registration, so a nested call would return too.
 */
#include "platform/Registration.h"

#include "platform/audio/AudioSystem.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/Camera.h"
#include "platform/render/ShapeRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRenderer.h"
#include "platform/ui/Ui.h"

namespace platform {

void RegisterPlatformTypes() {
    static bool done = false;
    if (done)
        return;
    done = true;
    ShapeRenderer::registerType();
    TextRenderer::registerType();
    Camera::registerType();
    registerPhysicsTypes();
    registerRenderDataTypes();
    Ui::registerTypes();
    AudioSystem::registerTypes();
}

}  // namespace platform
