#include "player/PlayerController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/FrameTrace.h"
#include "core/GameManager.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Template.h"

namespace tobrin {
using namespace platform;

void PlayerController::awake() {
    instance = this;
    rb = gameObject()->getComponent<Rigidbody2D>();
    anim = gameObject()->getComponentInChildren<Animator>(true);
}

void PlayerController::load(const nlohmann::json& data) {
    Component::load(data);
    if (data.contains("groundCheckLayer"))
        groundCheckLayer = LayerMask::fromJson(data["groundCheckLayer"], groundCheckLayer);
}

void PlayerController::Player_Update() {
    FrameTrace::note("PlayerController.Player_Update");
    ++updates;
    GameManager* gm = GameManager::instance.get();
    const float dt = Time::deltaTime();
    const float accel = gm ? gm->playerAcceleration : 0;
    if (currentVelocityH < maxVelocityH)
        currentVelocityH = std::min(maxVelocityH, currentVelocityH + accel * dt);
    else
        currentVelocityH = maxVelocityH;
    transform().translate({currentVelocityH * dt, 0, 0});
}

void PlayerController::PlayerReady() {
    isJumping = false;
    pushing = false;
    currentVelocityH = 0;
    if (Animator* a = anim.get(); a && a->hasParameter("Idle"))
        a->setTrigger("Idle");
}

void PlayerController::registerType() {
    ComponentRegistry::add<PlayerController>("PlayerController");
}

}  // namespace tobrin
