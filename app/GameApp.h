#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tobrin {

// The `tobrin` program: reads the command line, brings the engine up and plays.
class GameApp {
public:
    struct Options {
        bool headless = false;
        std::optional<uint64_t> frames;
        int32_t seed = 0;
        bool seedGiven = false;
        std::string dataDir;
        bool help = false;
        std::string screenshot;  // PNG of the last frame
        bool overlay = false;    // development overlay with the frame-time panel
        bool title = false;      // --title: the cutscene and the title even with --screenshot
        bool bot = false;        // the autoplay bot plays instead of the keyboard
        int runs = 1;            // --runs: with the bot, restart until this many runs
        std::string device;      // --device: editor, android, iphone or windows
        std::string record;      // --record: write each run's input recording (see RecordingPath)
        std::string report;      // --report: the first run's deterministic report
        std::string backendUrl;  // --backend: database and accounts address
        std::string timeUrl;     // --time-url: the server time stamp
        std::string vestHost;    // --vest: the vest's companion application, connected at start
        int32_t vestPort = 0;
        int width = 1280;  // --size WxH: the window (or headless screen) in pixels
        int height = 720;
        std::string script;    // --script: a walk through the menus with its assertions
        std::string menu;      // --menu: the menu a screenshot shows
        std::string language;  // --language: English or Spanish, for a fresh data folder
        std::string obbUrl;    // --obb-url: where the Android part downloads its expansion file
    };

    // Parses arguments; on failure returns nullopt and sets `error` to a one-line reason.
    static std::optional<Options> parse(const std::vector<std::string>& args, std::string& error);
    static int main(int argc, char** argv);
    static const char* usage();
    // Where run `run` (from 1) of a session recorded with --record `file` is written: the file
    // itself for the first, "r-2.json", "r-3.json", ... for the next ones.
    static std::string RecordingPath(const std::string& file, int run);
    // The menus that exist only during a run (a screenshot of one needs a run going).
    static bool IsRunMenu(const std::string& menu);
};

}  // namespace tobrin
