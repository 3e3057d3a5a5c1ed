#include "ui/Registration.h"

#include "ui/HUD_Manager.h"

namespace tobrin {

void RegisterUiTypes() {
    static bool done = false;
    if (done)
        return;
    done = true;
    // The interface controls of the platform layer come with them.
    HUD_Manager::registerTypes();
}

}  // namespace tobrin
