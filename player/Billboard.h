#pragma once
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/render/Camera.h"

namespace tobrin {

// A flat picture that always faces the camera: in this side view, never turned on screen
// however its parents turn. Drawn only: where no picture is drawn it switches itself off.
class Billboard : public platform::Component {
public:
    PLATFORM_COMPONENT(Billboard, platform::Component)

    platform::Ref<platform::Camera> mainCamera;

    void Face();
    void awake() override;
    void lateUpdate() override { Face(); }
    static void registerType();
};

}  // namespace tobrin
