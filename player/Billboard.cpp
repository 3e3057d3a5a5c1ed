#include "player/Billboard.h"

#include "platform/core/GameObject.h"
#include "platform/core/Template.h"
#include "platform/render/Animator.h"

namespace tobrin {

using namespace platform;

void Billboard::awake() {
    if (!Animator::presenting()) {
        setEnabled(false);
        return;
    }
    mainCamera = Camera::main();
}

void Billboard::Face() {
    if (!mainCamera)
        mainCamera = Camera::main();
    const Camera* cam = mainCamera.get();
    if (!cam)
        return;
    // The camera looks along +z at the plane of play: facing it means the camera's own turn.
    const Vec3 e = cam->transform().eulerAngles();
    if (!(transform().eulerAngles() == e))
        transform().setEulerAngles(e);
}

void Billboard::registerType() {
    ComponentRegistry::add<Billboard>("Billboard");
}

}  // namespace tobrin
