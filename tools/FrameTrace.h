#pragma once
#include <string>
#include <utility>
#include <vector>

namespace tobrin {

// Optional records the tests read: the run's per-frame steps in the order they happen, and
// the calls of the stand-ins that do nothing visible yet (sounds asked for, a block's coin and
// zombie passes). Both are off (nullptr) in normal play, so nothing is kept.
class FrameTrace {
public:
    struct Call {
        std::string name;    // "Class.Operation"
        std::string detail;  // a clip name, "character:voice", or empty
        const void* who = nullptr;
    };

    static inline std::vector<std::string>* steps = nullptr;
    static inline std::vector<Call>* calls = nullptr;

    static void note(const char* step) {
        if (steps)
            steps->emplace_back(step);
    }
    static void called(const char* name, const void* who, std::string detail = {}) {
        if (calls)
            calls->push_back({name, std::move(detail), who});
    }
};

}  // namespace tobrin
