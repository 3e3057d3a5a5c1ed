#pragma once
#include "platform/core/Component.h"

namespace tobrin {

// Keyboard stand-ins for the HUD's pause, Play and restart buttons until the menus exist:
// P pauses or resumes, Return presses the in-game Play button, R restarts the run; outside a
// run D opens or closes the daily reward menu (the main menu's button).
class RunKeys : public platform::Component {
public:
    PLATFORM_COMPONENT(RunKeys, platform::Component)

    void update() override;
};

}  // namespace tobrin
