#include "services/FirebaseManager.h"

#include "platform/SingleInstance.h"

namespace tobrin {

void FirebaseManager::awake() {
    platform::claimInstance(instance, this, platform::InstancePolicy::KeepFirstDestroyLater);
}

}  // namespace tobrin
