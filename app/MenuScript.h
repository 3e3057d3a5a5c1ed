#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/input/InputSource.h"

namespace platform {
class InputScript;
class SceneManager;
}  // namespace platform

namespace tobrin {

// A walk through the menus written as a text file, played frame by frame with assertions on
// which menus are open (`tobrin --headless --script FILE`: from the main menu; with --bot, over
// the bot's runs). One command a line; `#` starts a
// comment; names with spaces go in double quotes:
//   frames N                  let N frames pass
//   key K                     tap a key (Escape, Return, Tab, Left, ..., PadA, PadB, ...)
//   focus NAME / click NAME   select / press the control in reach (the open menu's, and the
//                             bars above it) whose object is named NAME, else whose button or
//                             toggle sends the message NAME
//   click-if NAME             press it when it is in reach, else nothing
//   expect-open M / expect-closed M
//   wait-until-open M [max-frames] / wait-until-closed M [max-frames]   (default 600)
//   die                       the runner dies where he runs
//   screenshot FILE           with a window: the next frame into the PNG file FILE
class MenuScript {
public:
    struct Line {
        int number = 0;
        std::string verb;
        std::vector<std::string> args;
    };
    enum class State { Running, Passed, Failed };

    // Reads a script; nullopt with `error` = "FILE:LINE: why" when a line is not understood.
    static std::optional<MenuScript> parse(const std::string& text, const std::string& file,
                                           std::string& error);
    static std::optional<MenuScript> load(const std::string& path, std::string& error);

    // Called before each frame: does the commands that are due, taps keys into `keys`.
    State beforeFrame(platform::InputScript& keys, platform::SceneManager& scenes);
    // Why the script failed: "FILE:LINE: ...".
    const std::string& failure() const { return failure_; }
    size_t lineCount() const { return lines_.size(); }

    static bool keyNamed(const std::string& name, platform::Key& out);
    // Takes the pictures `screenshot` asks for; false when there is no window.
    std::function<bool(const std::string&)> onScreenshot;

private:
    State fail(const Line& line, const std::string& why);
    std::string file_;
    std::vector<Line> lines_;
    size_t at_ = 0;
    uint64_t wait_ = 0;    // frames still to pass before the next command
    uint64_t waited_ = 0;  // frames a wait-until has waited
    std::string failure_;
};

}  // namespace tobrin
