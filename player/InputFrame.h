#pragma once
#include <vector>

namespace tobrin {

// The input of one frame: the jump held, a dash asked for, and when (game seconds since the
// recording or replay began).
class InputFrame {
public:
    float time = 0;
    bool jump = false;
    bool dash = false;

    void Set(const InputFrame& other) { *this = other; }
    bool operator==(const InputFrame&) const = default;
};

// A recording: the frames in which the input changed, in time order.
class InputFrameContainer {
public:
    std::vector<InputFrame> inputs;
};

}  // namespace tobrin
