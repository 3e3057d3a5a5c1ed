#pragma once
#include "platform/core/Component.h"

namespace tobrin {

// A trampoline of a block: throws the runner up the first time he touches it.
class Trampoline : public platform::Component {
public:
    PLATFORM_COMPONENT(Trampoline, platform::Component)

    void awake() override;
    bool Jumped() const { return jumped; }
    static void registerType();

    static constexpr float kThrowForce = 20;

private:
    bool jumped = false;
};

}  // namespace tobrin
