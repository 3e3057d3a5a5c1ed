#pragma once
#include "platform/Component.h"
#include "platform/Object.h"

namespace tobrin {

// The backend manager. For now only its offline switch: the accounts and sync work arrives
// with the backend client.
class FirebaseManager : public platform::Component {
public:
    PLATFORM_COMPONENT(FirebaseManager, platform::Component)

    static inline platform::Ref<FirebaseManager> instance;

    // The game runs without the backend; never returns to false while the program runs.
    bool offlineMode = false;

    void awake() override;
    static bool IsOffline() { return instance && instance->offlineMode; }
};

}  // namespace tobrin
