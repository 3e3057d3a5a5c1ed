#include "boot/SceneController.h"

#include "platform/core/SingleInstance.h"

namespace tobrin {

void SceneController::awake() {
    platform::claimInstance(instance, this, platform::InstancePolicy::KeepFirst);
}

platform::Routine SceneController::FadeIn() {
    dark = true;
    co_await platform::wait::realSeconds(kFadeSeconds);
}

platform::Routine SceneController::FadeOut() {
    dark = false;
    co_await platform::wait::realSeconds(kFadeSeconds);
}

}  // namespace tobrin
