/*
 * Plays a text script against the menus, one step before each frame. Parsing splits each line into
 * words and checks verb and arguments up front, so playback can use them without checking again.
 * beforeFrame then walks the lines with a cursor: commands that only look or select run on within
 * the same call, while those the game has to react to return Running and let a frame pass. A
 * command that cannot be done stores a message that makes this and each later call return Failed;
 * past the last line the answer is Passed.
 */
#include "app/MenuScript.h"

#include <algorithm>
#include <utility>

#include "app/CommandLine.h"
#include "core/GameManager.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/input/InputScript.h"
#include "platform/io/Files.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/UiToggle.h"
#include "ui/HUD_Manager.h"

namespace tobrin {
using namespace platform;

namespace {

constexpr uint64_t kDefaultWait = 600;
constexpr size_t kMaxScriptBytes = 1u << 20;

// The names a script may use for keys; matching is exact, so "escape" is not found.
const std::pair<const char*, Key> kKeys[] = {
    {"Space", Key::Space},
    {"Return", Key::Return},
    {"Escape", Key::Escape},
    {"Tab", Key::Tab},
    {"Backspace", Key::Backspace},
    {"Left", Key::Left},
    {"Right", Key::Right},
    {"Up", Key::Up},
    {"Down", Key::Down},
    {"P", Key::P},
    {"PadA", Key::PadA},
    {"PadB", Key::PadB},
    {"PadX", Key::PadX},
    {"PadY", Key::PadY},
    {"PadStart", Key::PadStart},
    {"PadBack", Key::PadBack},
    {"PadUp", Key::PadUp},
    {"PadDown", Key::PadDown},
    {"PadLeft", Key::PadLeft},
    {"PadRight", Key::PadRight},
    {"F9", Key::F9},
    {"F11", Key::F11},
};

// Words of a line; "..." keeps spaces; # outside quotes ends it.
bool split(const std::string& line, std::vector<std::string>& out, std::string& why) {
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            // The text between the quotes becomes one word, even when empty, and is not trimmed;
            // another word may start directly after the closing quote.
            const size_t end = line.find('"', i + 1);
            if (end == std::string::npos) {
                why = "a quote is not closed";
                return false;
            }
            out.push_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            // A # or a quote in the middle of a bare word is part of it: a#b stays one word.
            size_t end = i;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r')
                ++end;
            out.push_back(line.substr(i, end - i));
            i = end;
        }
    }
    return true;
}

// A reachable control of the topmost menu by object name, else by the message it sends.
UiSelectable* control(SceneManager& scenes, const std::string& name) {
    // Object names win over messages across the whole list: a lower control named "Play" is taken
    // before a higher button that sends "Play".
    std::vector<UiSelectable*> all = UiSystem::reachable(scenes);
    std::reverse(all.begin(), all.end());  // the topmost first
    for (UiSelectable* s : all)
        if (s->gameObject()->name() == name)
            return s;
    for (UiSelectable* s : all) {
        if (auto* b = dynamic_cast<UiButton*>(s); b && b->message == name)
            return s;
        if (auto* t = dynamic_cast<UiToggle*>(s); t && t->message == name)
            return s;
    }
    return nullptr;
}

std::string reachableNames(SceneManager& scenes) {
    std::string names;
    for (UiSelectable* s : UiSystem::reachable(scenes)) {
        if (!names.empty())
            names += ", ";
        names += s->gameObject()->name();
        if (auto* b = dynamic_cast<UiButton*>(s); b && !b->message.empty())
            names += " (" + b->message + ")";
    }
    return names.empty() ? "none" : names;
}

bool isOpen(const std::string& menu) {
    // With no HUD_Manager each menu counts as closed, so expect-closed passes and wait-until-open
    // goes on waiting.
    const HUD_Manager* hud = HUD_Manager::instance.get();
    return hud && hud->IsOpen(menu);
}

}  // namespace

bool MenuScript::keyNamed(const std::string& name, Key& out) {
    for (const auto& [n, k] : kKeys)
        if (name == n) {
            out = k;
            return true;
        }
    return false;
}

std::optional<MenuScript> MenuScript::parse(const std::string& text, const std::string& file,
                                            std::string& error) {
    MenuScript script;
    script.file_ = file;
    size_t start = 0;
    int number = 0;
    while (start <= text.size()) {
        // find gives npos on the last line, which the minimum turns into the text's size. For a
        // text of the two lines "key P" and "die" the ends are 5 and 9.
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string raw = text.substr(start, end - start);
        start = end + 1;
        // Counts blank and comment lines too, so that messages give the line as an editor shows
        // it.
        ++number;
        std::vector<std::string> words;
        std::string why;
        auto bad = [&](const std::string& reason) {
            error = file + ":" + std::to_string(number) + ": " + reason;
            return std::nullopt;
        };
        if (!split(raw, words, why))
            return bad(why);
        if (words.empty())
            continue;
        Line line{number, words[0], std::vector<std::string>(words.begin() + 1, words.end())};
        const std::string& v = line.verb;
        const size_t n = line.args.size();
        uint64_t count = 0;
        Key key;
        // Each verb that beforeFrame carries out is checked here for the number and form of its
        // arguments; a new verb needs a branch in both places.
        if (v == "frames") {
            if (n != 1 || !CommandLine::number(line.args[0], count))
                return bad("frames needs a frame count");
        } else if (v == "key") {
            if (n != 1 || !keyNamed(line.args[0], key))
                return bad("key needs a key name (Escape, Return, Tab, Left, PadA, ...)");
        } else if (v == "focus" || v == "click" || v == "click-if" || v == "expect-open" ||
                   v == "expect-closed" || v == "screenshot") {
            if (n != 1)
                return bad(v + " needs one name");
        } else if (v == "wait-until-open" || v == "wait-until-closed") {
            if (n < 1 || n > 2 || (n == 2 && !CommandLine::number(line.args[1], count)))
                return bad(v + " needs a menu name and at most a frame count");
        } else if (v == "die") {
            if (n != 0)
                return bad("die takes nothing");
        } else {
            return bad("unknown command \"" + v + "\"");
        }
        script.lines_.push_back(std::move(line));
        if (end == text.size())
            break;
    }
    return script;
}

std::optional<MenuScript> MenuScript::load(const std::string& path, std::string& error) {
    std::string why;
    const auto bytes = Files::readAll(path, &why, kMaxScriptBytes);
    if (!bytes) {
        error = "cannot read the script " + path + ": " + why;
        return std::nullopt;
    }
    return parse(std::string(bytes->begin(), bytes->end()), path, error);
}

// The stored message makes the failure final, since beforeFrame checks it first.
MenuScript::State MenuScript::fail(const Line& line, const std::string& why) {
    failure_ = file_ + ":" + std::to_string(line.number) + ": " + why;
    return State::Failed;
}

MenuScript::State MenuScript::beforeFrame(InputScript& keys, SceneManager& scenes) {
    if (!failure_.empty())
        return State::Failed;
    if (wait_ > 0) {
        --wait_;
        return State::Running;
    }
    while (at_ < lines_.size()) {
        const Line& line = lines_[at_];
        const std::string& v = line.verb;
        const std::string arg = line.args.empty() ? std::string() : line.args[0];
        if (v == "frames") {
            uint64_t n = 0;
            CommandLine::number(arg, n);
            ++at_;
            if (n == 0)
                continue;
            // The frame about to run is the first of the N, so only n - 1 are left to wait. With
            // "frames 3", this call and the next two return Running and the fourth goes on to the
            // next command.
            wait_ = n - 1;
            return State::Running;
        }
        if (v == "key") {
            Key k = Key::None;
            keyNamed(arg, k);
            keys.tap(k);
            ++at_;
            // Ends the call so that a frame runs with this key before the next command.
            return State::Running;
        }
        if (v == "focus" || v == "click" || v == "click-if") {
            UiSelectable* c = control(scenes, arg);
            // Only click-if may find nothing; it is then passed over without using a frame.
            if (!c && v == "click-if") {
                ++at_;
                continue;
            }
            if (!c)
                return fail(line, "no control \"" + arg +
                                      "\" in reach (there are: " + reachableNames(scenes) + ")");
            ++at_;
            if (v == "focus") {
                UiSystem::select(c);
                continue;
            }
            UiSystem::select(c, false);
            UiSystem::press(c);
            // Lets a frame pass, so that a menu opened or closed by the press has time to change
            // before the next command looks at it.
            return State::Running;
        }
        if (v == "expect-open" || v == "expect-closed") {
            const bool wantOpen = v == "expect-open";
            if (isOpen(arg) != wantOpen)
                return fail(line, "expected \"" + arg + "\" " + (wantOpen ? "open" : "closed") +
                                      ", it is " + (wantOpen ? "closed" : "open"));
            ++at_;
            continue;
        }
        if (v == "wait-until-open" || v == "wait-until-closed") {
            const bool wantOpen = v == "wait-until-open";
            uint64_t limit = kDefaultWait;
            if (line.args.size() > 1)
                CommandLine::number(line.args[1], limit);
            // The menu is looked at before the limit, so a limit of 0 still passes when the state
            // is already right. waited_ goes back to 0 for the next wait.
            if (isOpen(arg) == wantOpen) {
                waited_ = 0;
                ++at_;
                continue;
            }
            // With a limit of 600, 600 calls let a frame pass and the 601st fails.
            if (waited_ >= limit)
                return fail(line, "\"" + arg + "\" was still " + (wantOpen ? "closed" : "open") +
                                      " after " + std::to_string(limit) + " frames");
            ++waited_;
            return State::Running;
        }
        if (v == "screenshot") {
            // Without a callback, or when it returns false, the script fails instead of going on
            // without the picture.
            if (!onScreenshot || !onScreenshot(arg))
                return fail(line, "screenshot needs a window");
            ++at_;
            return State::Running;
        }
        if (v == "die") {
            // Needs a game in progress; with no run being played the script fails.
            GameManager* gm = GameManager::instance.get();
            if (!gm || !gm->inGame)
                return fail(line, "die: no run is being played");
            gm->KillPlayer();
            ++at_;
            return State::Running;
        }
        ++at_;
    }
    return State::Passed;
}

}  // namespace tobrin
