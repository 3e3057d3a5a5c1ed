#pragma once
#include <vector>

#include "core/AfterFrameOrder.h"
#include "platform/Component.h"
#include "platform/Object.h"

namespace tobrin {

// The input step and the input recorder. For now it hands the frame to the runner and keeps
// the recorder's two switches; reading controls and recording them arrive with the runner.
class InputFrame_Manager : public platform::Component {
public:
    PLATFORM_COMPONENT(InputFrame_Manager, platform::Component)

    static inline platform::Ref<InputFrame_Manager> instance;

    bool recording = false;
    bool playing = false;
    std::vector<int> recordedInputs;  // one entry per recorded frame

    void awake() override { instance = this; }
    void InputUpdate();
    void StartRecording() {
        recording = true;
        playing = false;
    }
    void PlayRecording() {
        playing = true;
        recording = false;
    }
    void lateUpdate() override {
        if (recording)
            recordedInputs.push_back(0);
    }
    int lateUpdateOrder() const override { return AfterFrameOrder::kInputRecorder; }
};

}  // namespace tobrin
