#pragma once
#include <string>
#include <vector>

namespace tobrin {

// An optional record of the run's per-frame steps in the order they happen; the simulation
// report and the tests read it. Off (nullptr) in normal play.
class FrameTrace {
public:
    static inline std::vector<std::string>* steps = nullptr;
    static void note(const char* step) {
        if (steps)
            steps->emplace_back(step);
    }
};

}  // namespace tobrin
