#pragma once
#include <string>
#include <string_view>

#include "platform/base/Log.h"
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

// The instance a path cannot do without. Its absence is a fault of the scene, so it is
// logged, once per manager type, rather than skipped in silence.
template <class T>
T* requireInstance(const Ref<T>& instance, std::string_view name, std::string_view lost) {
    T* current = instance.get();
    static bool told = false;
    if (!current && !told) {
        told = true;
        Log::warning("no " + std::string(name) + ": " + std::string(lost));
    }
    return current;
}

}  // namespace platform
