#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "player/InputFrame.h"

namespace tobrin {

// A run's input on disk: the recorder's frames with the seed they were played on and the
// content they were played against, as versioned JSON.
class InputRecording {
public:
    static constexpr const char* kFormat = "tobrin-recording";
    // Version 2 counts a session's Restart and Play frames from the frame its first run
    // began; version 1 (still read) counted them from the program's first frame.
    static constexpr int kVersion = 2;
    // What a recording may hold: a file of 16 MB, nesting of 8, an hour of frames at 60 a
    // second (a replay never runs longer, whatever the file says).
    static constexpr size_t kMaxBytes = 16u << 20;
    static constexpr int kMaxDepth = 8;
    static constexpr uint64_t kMaxFrames = 60ull * 60 * 60;
    static constexpr size_t kMaxRuns = 1000;

    int32_t seed = 0;
    bool weekly = false;
    std::string contentVersion;
    uint64_t length = 0;  // frames the recorded run was simulated for (0: until it ended)
    std::vector<InputFrame> frames;
    // What a run read of the daily gem allowance when it began: the server time, the gems
    // taken in the period and the time the period renews. A recording without it replays as
    // a fresh player's first start without a time server (all 0).
    struct GemAllowance {
        int32_t serverTime = 0;
        int32_t gemsTaken = 0;
        int32_t gemsTakenTimeStampReset = 0;
        bool operator==(const GemAllowance&) const = default;
    };
    std::optional<GemAllowance> allowance;
    // The runs after the first in a recorded session, in order: the frames (engine frames from
    // the frame the session's first run began) of the Restart and Play presses before each,
    // its seed and its input.
    struct SessionRun {
        uint64_t restartFrame = 0;
        uint64_t playFrame = 0;
        int32_t seed = 0;
        std::vector<InputFrame> frames;
        std::optional<GemAllowance> allowance;
        bool operator==(const SessionRun&) const = default;
    };
    std::vector<SessionRun> session;
    // Read from a version 1 file: the session's frames count from the program's first frame.
    bool sessionFramesFromStart = false;

    std::string toText() const;
    // nullopt with `error` set when the text is not a recording of this version.
    static std::optional<InputRecording> parse(const std::string& text, std::string& error);
    bool save(const std::string& path, std::string& error) const;
    static std::optional<InputRecording> load(const std::string& path, std::string& error);

    // A fingerprint of the packed content (every bundle file's name and bytes).
    static std::string currentContentVersion();
};

}  // namespace tobrin
