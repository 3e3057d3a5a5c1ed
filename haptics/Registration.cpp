/*
 * Registers the vest client's component type once, ignoring repeated calls.
 */
#include "haptics/Registration.h"

#include "haptics/OWOTCPClient.h"

namespace tobrin {

void RegisterHapticsTypes() {
    static bool done = false;
    if (done)
        return;
    done = true;
    OWOTCPClient::registerType();
}

}  // namespace tobrin
