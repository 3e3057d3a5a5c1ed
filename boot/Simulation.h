#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "boot/InputRecording.h"

namespace tobrin {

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
        std::string dataDir;
        std::string backendUrl;  // the backend the weekly run reads its seed from
        bool verify = false;
    };

    struct Result {
        nlohmann::ordered_json deterministic;  // same on every machine for a seed and input
        nlohmann::ordered_json timing;         // wall-clock cost per frame
        // The saved game record at the start ("start") and the end ("end") of the run, and
        // whether the game-over screen showed a new record: it depends on the data folder.
        nlohmann::ordered_json record;
        InputRecording recording;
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
