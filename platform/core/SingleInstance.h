#pragma once
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"

namespace platform {

// How a single-instance manager treats a second instance.
enum class InstancePolicy {
    KeepFirstDestroyLater,  // the first stays; a later object is destroyed
    KeepFirst,              // the first stays; a later one lives on unreferenced
    Overwrite,              // the newest instance becomes the reference
};

// Claims the static `instance` reference for `self` under `policy`. Returns false when
// `self` did not become the instance. The reference reads as absent once its object is gone.
template <class T>
bool claimInstance(Ref<T>& instance, T* self, InstancePolicy policy) {
    T* current = instance.get();
    if (current == self)
        return true;
    switch (policy) {
        case InstancePolicy::KeepFirstDestroyLater:
            if (current) {
                GameObject::destroy(self->gameObject());
                return false;
            }
            break;
        case InstancePolicy::KeepFirst:
            if (current)
                return false;
            break;
        case InstancePolicy::Overwrite:
            break;
    }
    instance = self;
    return true;
}

}  // namespace platform
