#pragma once
#include <nlohmann/json_fwd.hpp>

#include "platform/core/Component.h"
#include "platform/core/Routine.h"

namespace tobrin {

// Removes its object a set time after the delay is given; a delay set right after the
// component is added still takes effect.
class AutoDestroy : public platform::Component {
public:
    PLATFORM_COMPONENT(AutoDestroy, platform::Component)

    float destroyDelay = 0;  // seconds until the object is destroyed; 0 means not set yet

    void load(const nlohmann::json& data) override;
    void onEnable() override;
    void update() override;
    // Waits frame by frame until a delay is given, then starts the countdown.
    platform::Routine SetTimer();

    float Timer() const { return timer; }
    bool Counting() const { return !dontDestroy; }

    static void registerType();

private:
    float timer = 0;
    bool dontDestroy = true;
    bool removed_ = false;
};

}  // namespace tobrin
