#pragma once
#include "platform/base/Math.h"
#include "platform/core/Component.h"

namespace tobrin {

// A power-up's icon in the HUD's buff bar: flies in large from the middle of the screen to
// its place in the bar and shows the seconds its power-up has left.
class BuffIcon : public platform::Component {
public:
    PLATFORM_COMPONENT(BuffIcon, platform::Component)

    int slot = 0;       // place in the bar, from the left
    float seconds = 0;  // left on its power-up
    float intro = 1;    // 1 in the middle of the screen, 0 in its place

    // After the frame's steps: moves and sizes the icon and writes its seconds.
    void lateUpdate() override;

    static constexpr float kIntroRate = 1.5f;  // of the flight per second
    static constexpr float kIntroScale = 4;
    static constexpr float kSlotSpacing = 84;  // canvas units from one icon to the next

private:
    bool pictured_ = false;      // its picture was looked for
    platform::Vec2 size_{0, 0};  // its size in the bar, taken from its template
};

}  // namespace tobrin
