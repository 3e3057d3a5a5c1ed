#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/BlockReport.h"
#include "boot/InputRecording.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"

namespace tobrin {

// Watches one run frame by frame from outside the game and reports what happened: the same
// report in every mode (sim, verify, the window and --headless), so the modes can be compared.
class RunWatch {
public:
    // Call after every engine frame. Returns true in the frame the run began.
    bool afterFrame(uint64_t framesRun);
    bool started() const { return started_; }
    // The run is over (ended, not waiting in the revive menu).
    bool ended() const { return ended_; }
    // The run's report: as it stood in the frame it ended, or now (`seed` and `weekly` then
    // name the run).
    nlohmann::ordered_json report(int32_t seed, bool weekly, uint64_t framesRun) const;
    // The gem allowance the run read when it began (for its recording).
    const std::optional<InputRecording::GemAllowance>& allowance() const { return allowance_; }
    // A replayed run reads the allowance its recording holds (a fresh player's without one).
    static void ReplayAllowance(const std::optional<InputRecording::GemAllowance>& recorded);

private:
    std::optional<InputRecording::GemAllowance> allowance_;
    struct PowerUpRun {
        std::string name;
        uint64_t frame = 0;
        double distance = 0, startTime = 0, endTime = -1;
        float lastTimer = 0;
        int repicks = 0;
    };
    void trackPowerUps(uint64_t frame);
    nlohmann::ordered_json build(int32_t seed, bool weekly, uint64_t framesRun) const;
    nlohmann::ordered_json achievementsReport() const;
    std::optional<nlohmann::ordered_json> final_;
    std::vector<std::string> blocks_;
    std::vector<platform::Ref<platform::GameObject>> seenBlocks_;
    std::vector<PowerUpRun> powerUpRuns_;
    BlockReport blockReport_;
    uint64_t runStart_ = 0;
    bool started_ = false, ended_ = false, wasReviving_ = false;
    int revives_ = 0;
    std::map<std::string, int> achievementsAtStart_;  // increments asked before the run
};

// `tobrin sim` and `tobrin verify`: the game headless on fixed frames, played by a bot, by a
// recording or by nobody, with a report of what happened.
class Simulation {
public:
    struct Options {
        int32_t seed = 0;
        bool seedGiven = false;
        bool weekly = false;
        uint64_t frames = 36000;  // ten minutes of play at most
        bool untilDeath = false;
        bool bot = false;
        std::string replay;  // recording to play
        std::string record;  // where to write the run's recording
        std::string report;  // where to write the report (standard output when empty)
        std::string expect;  // a report this run's deterministic part must equal
        std::string dataDir;
        std::string backendUrl;  // the backend: the sign-in, the player's records, the weekly seed
        bool verify = false;
    };

    struct Result {
        nlohmann::ordered_json deterministic;  // same on every machine for a seed and input
        nlohmann::ordered_json timing;         // wall-clock cost per frame
        // The saved game record at the start ("start") and the end ("end") of the run, and
        // whether the game-over screen showed a new record: it depends on the data folder.
        nlohmann::ordered_json record;
        InputRecording recording;
        std::string problem;  // why the run could not start (a text key), empty when it ran
        std::vector<nlohmann::ordered_json> laterRuns;  // a replayed session's later runs
    };

    // `args` are the words after "sim" or "verify". Returns the exit code.
    static int main(const std::vector<std::string>& args, bool verify);
    static std::optional<Options> parse(const std::vector<std::string>& args, bool verify,
                                        std::string& error);
    // Plays one run; `replay` (when given) replaces the player's input.
    static Result run(const Options& options, const InputRecording* replay);
    static const char* usage();
};

}  // namespace tobrin
