/*
 * Offsets the camera's local position with routines that advance once per frame. MoveTo slides to
 * a framing and stores it in originalPos, the rest position that ShakeLoop returns to. StartShake
 * raises inShake, which both loops of ShakeLoop test.
 */
#include "core/Shake.h"

#include <nlohmann/json.hpp>

#include "platform/base/Random.h"
#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/render/Display.h"

namespace tobrin {
using namespace platform;

namespace {
// A random point of the unit disc, from the shared generator.
Vec3 insideUnitCircle() {
    // Draws from the square and rejects its corners, which keeps the points evenly spread over the
    // disc.
    for (;;) {
        const float x = Random::global().range(-1.0f, 1.0f),
                    y = Random::global().range(-1.0f, 1.0f);
        if (x * x + y * y <= 1.0f)
            return {x, y, 0};
    }
}

}  // namespace

void Shake::load(const nlohmann::json& data) {
    Component::load(data);
    platform::Fields f(data);
    f.get("shakeDuration", shakeDuration);
    f.get("shakeAmount", shakeAmount);
}

Vec3 Shake::GetCameraValues(bool inGame) {
    const Vec2 screen = Display::screenSize();
    // 0 from an aspect of 2:1 upwards, 1 for square or portrait. At 4:3 it is 0.667, so the run
    // framing is (0, 1, -2.33).
    const float a = clamp(2.0f - screen.x / screen.y, 0, 1);
    return inGame ? Vec3{0, 1.5f * a, -3.5f * a} : Vec3{0, 0, -0.8f * a};
}

Routine Shake::MoveTo(bool inGame, float timer) {
    const Vec3 start = transform().localPosition();
    const Vec3 target = GetCameraValues(inGame);
    while (timer > 0) {
        co_await wait::nextFrame();
        timer -= 2 * Time::deltaTime();
        // The remaining timer is the share of the way still to go: from 1, with frames of 0.1 s,
        // it runs 0.8, 0.6, 0.4. Above 1 the camera stays at its start.
        transform().setLocalPosition(target + (start - target) * clamp(timer, 0, 1));
    }
    originalPos = target;
    transform().setLocalPosition(target);
}

void Shake::StartShake() {
    inShake = true;
    startRoutine(ShakeLoop(shakeDuration, shakeAmount));
}

Routine Shake::ShakeLoop(float dur, float val) {
    while (dur > 0 && inShake) {
        // At any other time scale, a pause included, neither the offset nor the countdown
        // advances.
        if (Time::timeScale() == 1.0f) {
            // Offsets add up from frame to frame, so the camera wanders and needs the return
            // below.
            transform().setLocalPosition(transform().localPosition() + insideUnitCircle() * val);
            dur -= Time::deltaTime();
        }
        co_await wait::nextFrame();
    }
    const Vec3 from = transform().localPosition();
    float progress = 0;
    while (!(transform().localPosition() == originalPos) && inShake) {
        co_await wait::nextFrame();
        if (Time::timeScale() == 1.0f) {
            // Progress reaches 1 after 0.2 s of game time.
            progress += 5 * Time::deltaTime();
            transform().setLocalPosition(lerp(from, originalPos, progress));
        }
    }
    // Clearing inShake from outside ends both loops early; this line still puts the camera at
    // rest.
    transform().setLocalPosition(originalPos);
    inShake = false;
}

}  // namespace tobrin
