#pragma once
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/SingleInstance.h"
#include "platform/render/Animator.h"

namespace tobrin {

// Makes the hero (and the friend) look back over the shoulder at a run's restart.
class AnimIntroTobrin : public platform::Component {
public:
    PLATFORM_COMPONENT(AnimIntroTobrin, platform::Component)

    static inline platform::Ref<AnimIntroTobrin> instance;

    platform::Ref<platform::Animator> anim;  // the runner's first animation controller
    int lookBacks = 0;

    void awake() override {
        platform::claimInstance(instance, this, platform::InstancePolicy::Overwrite);
    }
    void LookBack();
};

}  // namespace tobrin
