#pragma once
#include "platform/Component.h"
#include "platform/Object.h"

namespace tobrin {

// Advertising. For now only the flag the run clears at its start; the providers arrive later.
class AdvertManager : public platform::Component {
public:
    PLATFORM_COMPONENT(AdvertManager, platform::Component)

    static inline platform::Ref<AdvertManager> instance;

    bool watchVideoComplete = false;
    int interstitialsAsked = 0;

    void awake() override { instance = this; }
};

}  // namespace tobrin
