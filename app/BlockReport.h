#pragma once
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/Object.h"

namespace platform {
class GameObject;
}

namespace tobrin {

// The level-design table of a simulated run: for each block template, how often the runner
// entered one and how often the run ended in one, and what ended it there: a fall, or the
// horde after an obstacle held him up, after a mine or a zombie slowed him, or with nothing
// of the kind (the horde's own pressure). Watched once per frame from outside the game.
class BlockReport {
public:
    struct Row {
        int visits = 0;
        int deaths = 0;
        std::map<std::string, int> causes;
    };

    // Call after each frame; `frame` counts the frames so far.
    void observe(uint64_t frame);
    // Call once when the run has ended: charges the end to the block he was in.
    void death(bool fell);
    // One entry per template met, by name: visits, deaths and causes.
    nlohmann::ordered_json table() const;
    // The blocks he ran through, in order, with the frame he entered each at.
    const nlohmann::ordered_json& path() const { return path_; }

    const std::map<std::string, Row>& rows() const { return rows_; }

    static constexpr double kCauseMemory = 4.0;  // seconds a hazard stays to blame

private:
    platform::GameObject* blockUnderRunner(float x) const;
    void blame(const std::string& cause);

    std::map<std::string, Row> rows_;
    nlohmann::ordered_json path_ = nlohmann::ordered_json::array();
    platform::Ref<platform::GameObject> current_;
    std::string currentName_;
    std::string cause_;
    double causeTime_ = -1;
    float lastSpeed_ = 0;
    int lastMines_ = 0;
};

}  // namespace tobrin
