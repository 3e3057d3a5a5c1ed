#pragma once
#include "platform/core/Component.h"

namespace tobrin {

// A distance sign beside the level. For now only the overlap reset the run start calls;
// placing signs arrives with the distance signs.
class Sign : public platform::Component {
public:
    PLATFORM_COMPONENT(Sign, platform::Component)

    bool overlapped = false;
    void ResetOverlap() { overlapped = false; }
};

}  // namespace tobrin
