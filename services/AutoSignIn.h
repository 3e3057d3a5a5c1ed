#pragma once
#include "platform/core/Component.h"
#include "platform/core/Routine.h"

namespace tobrin {

// Until the login screens exist, a game pointed at a backend signs itself in: the account of
// the saved session, else a new anonymous account. It then loads the player's game, social
// and daily reward records, so that they have their home on the backend from the first run.
// The game scene opens only once this is done (or given up).
class AutoSignIn : public platform::Component {
public:
    PLATFORM_COMPONENT(AutoSignIn, platform::Component)

    // Sign-in attempts stop after this much real time (no backend reachable).
    static constexpr double kGiveUpSeconds = 20;
    // A failed record load is tried again this many times in all.
    static constexpr int kLoadTries = 2;

    bool done = false;      // signed in and loaded, or given up
    bool signedIn = false;  // an account is signed in

    void start() override;
    platform::Routine SignInAndLoad();
};

}  // namespace tobrin
