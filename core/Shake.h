#pragma once
#include "platform/base/Math.h"
#include "platform/core/GameObject.h"
#include "platform/core/Routine.h"

namespace tobrin {

// On the camera: shakes it for impacts and moves it between the menu and the run framings.
class Shake : public platform::Component {
public:
    PLATFORM_COMPONENT(Shake, platform::Component)

    float shakeDuration = 0.25f;
    float shakeAmount = 0.1f;
    platform::Vec3 originalPos{};
    bool inShake = false;

    void awake() override { originalPos = transform().localPosition(); }
    void load(const nlohmann::json& data) override;

    // The camera's rest offset for the run or the menu on this screen's aspect.
    static platform::Vec3 GetCameraValues(bool inGame);
    void Call_MoveTo(bool inGame, float timer) { startRoutine(MoveTo(inGame, timer)); }
    // Moves to the framing over timer / 2 seconds of game time (at once for 0).
    platform::Routine MoveTo(bool inGame, float timer);
    void StartShake();
    platform::Routine ShakeLoop(float dur, float val);
};

}  // namespace tobrin
