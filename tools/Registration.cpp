/*
 * Registers the two component types under the names templates use; a static flag makes every call
 * after the first return at once.
 */
#include "tools/Registration.h"

#include "platform/core/Template.h"
#include "tools/Cheats_Manager.h"
#include "tools/TutorialManager.h"

namespace tobrin {

void RegisterToolsTypes() {
    static bool done = false;
    if (done)
        return;
    done = true;
    platform::ComponentRegistry::add<TutorialManager>("TutorialManager");
    platform::ComponentRegistry::add<Cheats_Manager>("Cheats_Manager");
}

}  // namespace tobrin
