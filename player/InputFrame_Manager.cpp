/*
 * Keeps one input state, currentFrame, fed by the player's controls, the buttons or a recording,
 * and turns its changes into calls on the runner. InputUpdate gathers the input, compares jump
 * with lastJump to find presses and releases, then runs the runner's step. lateUpdate must follow
 * in the same frame: it records a change while lastJump still holds the old value, then clears the
 * dash and brings lastJump up to date. During a replay the button methods do nothing, so the
 * recording drives the runner.
 */
#include "player/InputFrame_Manager.h"

#include "core/GameManager.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "player/PlayerController.h"
#include "services/DataManager.h"
#include "tools/FrameTrace.h"

namespace tobrin {
using namespace platform;

void InputFrame_Manager::runScheduledActions() {
    const uint64_t frame = Time::frameCount();
    // Only the front is looked at, so the actions must be queued in frame order. One whose frame
    // has already passed still runs.
    while (!scheduledActions.empty() && scheduledActions.front().frame <= frame) {
        const ScheduledAction a = scheduledActions.front();
        scheduledActions.erase(scheduledActions.begin());
        if (a.action == MenuAction::Restart) {
            if (GameManager* gm = GameManager::instance.get())
                gm->RestartGame();
        } else {
            Time::setTimeScale(1);  // the in-game Play button
        }
    }
}

void InputFrame_Manager::InputUpdate() {
    FrameTrace::note("InputFrame_Manager.InputUpdate");
    runScheduledActions();
    GameManager* gm = GameManager::instance.get();
    PlayerController* runner = PlayerController::instance.get();
    const bool inRun = gm && gm->inGame;

    if (DataManager::GetDevice() == DataManager::Device::Editor && Input::current()) {
        if (Input::getKeyDown(Key::Alpha1)) {
            StartRecording();
        } else if (Input::getKeyDown(Key::Alpha2)) {
            PlayRecording();
        } else if (Input::getKeyDown(Key::Alpha3)) {
            if (inputFrameState != InputFrameState::None) {
                inputFrameState = InputFrameState::None;
            } else {
                inputFrameContainer.inputs.clear();
                currentIndex = 0;
                currentFrame = InputFrame();
            }
        }
    }

    if (inputFrameState != InputFrameState::Playing) {
        // A time below zero means no release is waiting.
        if (releaseJumpAt_ >= 0 && Time::time() >= releaseJumpAt_) {
            currentFrame.jump = false;
            releaseJumpAt_ = -1;
        }
        if (inRun && runner)
            runner->PC_Controls();
    } else if (currentIndex < static_cast<int32_t>(inputFrameContainer.inputs.size())) {
        // Adds up time as the recorder does, counting this frame before comparing. A change
        // recorded in the third frame of 0.1 s, at 0.3, is thus met in the third frame of the
        // replay. At most one entry is used per frame.
        currentFrame.time += Time::deltaTime();
        const InputFrame& next = inputFrameContainer.inputs[static_cast<size_t>(currentIndex)];
        if (next.time <= currentFrame.time) {
            if (next.dash)
                currentFrame.dash = true;
            if (next.jump && !lastJump)
                currentFrame.jump = true;
            if (!next.jump && lastJump)
                currentFrame.jump = false;
            currentIndex += 1;
        }
    } else {
        inputFrameState = InputFrameState::None;
    }

    // While the game stands still (pause, revive menu) the input waits: it acts, and is
    // recorded, in the first frame that moves again, so a replay meets it in the same frame.
    const bool frozen = Time::deltaTime() == 0;
    if (inRun && runner && !frozen) {
        if (currentFrame.jump && !lastJump)
            runner->StartJump();
        if (!currentFrame.jump && lastJump)
            runner->EndJump();
        if (currentFrame.dash)
            runner->StartPush();
    }
    // Runs in a frozen frame and outside a run too, unlike the input calls above.
    if (gm && runner)
        runner->Player_Update();
}

void InputFrame_Manager::lateUpdate() {
    if (Time::deltaTime() == 0)
        return;  // a frozen frame: its input is taken up when the game moves again
    if (inputFrameState == InputFrameState::Recording) {
        currentFrame.time += Time::deltaTime();
        if (currentFrame.dash || currentFrame.jump != lastJump)
            inputFrameContainer.inputs.push_back(currentFrame);
    }
    // Not reached in a frozen frame, which is how a dash asked for during a pause survives it.
    currentFrame.dash = false;
    lastJump = currentFrame.jump;
}

void InputFrame_Manager::ResetInput() {
    currentFrame = InputFrame();
    lastJump = false;
    releaseJumpAt_ = -1;
}

void InputFrame_Manager::ButtonJump(bool held) {
    if (inputFrameState == InputFrameState::Playing)
        return;
    currentFrame.jump = held;
    // A fresh press or release cancels the waiting one, so an earlier tap cannot cut this jump
    // short.
    releaseJumpAt_ = -1;
}

void InputFrame_Manager::ButtonDash() {
    if (inputFrameState != InputFrameState::Playing)
        currentFrame.dash = true;
}

void InputFrame_Manager::ReleaseJumpAt(double time) {
    if (inputFrameState != InputFrameState::Playing)
        releaseJumpAt_ = time;
}

void InputFrame_Manager::StartRecording() {
    currentIndex = 0;
    currentFrame = InputFrame();
    inputFrameState = InputFrameState::Recording;
    inputFrameContainer.inputs.clear();
}

// The recorded frames are left in place, so the same recording can be played again; StartRecording
// empties them.
void InputFrame_Manager::PlayRecording() {
    currentIndex = 0;
    currentFrame = InputFrame();
    inputFrameState = InputFrameState::Playing;
}

}  // namespace tobrin
