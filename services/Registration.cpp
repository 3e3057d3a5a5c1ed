/*
 * Registers the data manager's component type once, however often the function is called.
 */
#include "services/Registration.h"

#include "services/DataManager.h"

namespace tobrin {

void RegisterServicesTypes() {
    static bool done = false;
    if (done)
        return;
    done = true;
    DataManager::registerType();
}

}  // namespace tobrin
