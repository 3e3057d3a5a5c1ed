#pragma once
#include "core/AfterFrameOrder.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "player/InputFrame.h"

#include <cstdint>
#include <vector>
#include "platform/core/SingleInstance.h"

namespace tobrin {

// Between the input and the runner: each frame turns the frame's input into jump, jump
// release and dash calls, then runs the runner's step. Records the changes of input with
// their times and replays them in place of the player.
class InputFrame_Manager : public platform::Component {
public:
    PLATFORM_COMPONENT(InputFrame_Manager, platform::Component)

    enum class InputFrameState : int32_t { None = 0, Recording = 1, Playing = 2 };

    static inline platform::Ref<InputFrame_Manager> instance;

    InputFrameContainer inputFrameContainer;
    InputFrame currentFrame;
    int32_t currentIndex = 0;
    InputFrameState inputFrameState = InputFrameState::None;
    bool lastJump = false;

    void awake() override {
        platform::claimInstance(instance, this, platform::InstancePolicy::Overwrite);
    }
    // The input step, second in the run's frame step.
    void InputUpdate();
    // The recorder's after-frame step.
    void lateUpdate() override;
    int lateUpdateOrder() const override { return AfterFrameOrder::kInputRecorder; }
    void StartRecording();
    void PlayRecording();
    // A fresh input at the start of every run, whether it is recorded, replayed or neither, so
    // a run never inherits a key held at the end of the last one.
    void ResetInput();

    // The on-screen buttons change the frame's input like the keys do (ignored during a
    // replay); the input step turns the change into the runner's jump or dash, once.
    void ButtonJump(bool held);
    void ButtonDash();
    // A jump button let go before the jump's shortest time ends the jump input at `time`.
    void ReleaseJumpAt(double time);

    // A replayed session's menu presses between its runs, each done in the input step of its
    // frame (the engine's frame count), where the player's press took effect.
    enum class MenuAction { Restart, Play };
    struct ScheduledAction {
        uint64_t frame = 0;
        MenuAction action = MenuAction::Restart;
    };
    std::vector<ScheduledAction> scheduledActions;

private:
    void runScheduledActions();
    double releaseJumpAt_ = -1;
};

}  // namespace tobrin
