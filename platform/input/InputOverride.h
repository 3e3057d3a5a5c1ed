#pragma once
#include <memory>

#include "platform/input/InputSource.h"

namespace platform {

// Plays a script while a device stays alive: the device is still read every frame (so a
// window keeps answering and closes), but the frame's input is the script's.
class InputOverride final : public InputSource {
public:
    InputOverride(std::unique_ptr<InputSource> device, std::unique_ptr<InputSource> script)
        : device_(std::move(device)), script_(std::move(script)) {}

    void poll(InputState& state) override {
        InputState ignored;
        if (device_)
            device_->poll(ignored);
        if (script_)
            script_->poll(state);
    }

private:
    std::unique_ptr<InputSource> device_;
    std::unique_ptr<InputSource> script_;
};

}  // namespace platform
