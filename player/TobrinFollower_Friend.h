#pragma once
#include "platform/render/Animator.h"
#include "player/TobrinFollower.h"

namespace tobrin {

// The friend companion that runs beside the hero while a friend is equipped.
class TobrinFollower_Friend : public TobrinFollower {
public:
    PLATFORM_COMPONENT(TobrinFollower_Friend, TobrinFollower)

    bool lerpToTobrin = false;
    platform::Ref<platform::Animator> anim;
};

}  // namespace tobrin
