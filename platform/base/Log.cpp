/*
 * Turns each message into one prefixed, masked line and copies it to standard error, an
 * append-mode file and a string in memory, each behind its own switch. The switches, the file and
 * the string sit in one shared state, so a setting holds for every later write.
 */
#include "platform/base/Log.h"

#include <cstdio>
#include <fstream>
#include <iostream>

#include "platform/base/Redact.h"

namespace platform {
namespace {

struct LogState {
    std::ofstream file;
    bool quiet = false;
    bool capture = false;
    std::string captured;
};

LogState& state() {
    // Built on first use, so even a message logged while other statics are being set up finds it
    // ready.
    static LogState s;
    return s;
}

const char* prefix(Log::Level level) {
    switch (level) {
        case Log::Level::Info:
            return "[info] ";
        case Log::Level::Warning:
            return "[warning] ";
        case Log::Level::Error:
            return "[error] ";
    }
    return "";
}

}  // namespace

std::string Log::redact(std::string_view text) {
    return platform::redactSecrets(text);
}

void Log::write(Level level, std::string_view text) {
    LogState& s = state();
    std::string line = prefix(level) + redact(text);
    if (!s.quiet)
        std::cerr << line << '\n';
    if (s.file.is_open()) {
        s.file << line << '\n';
        // Flushed per line so the file is complete up to the last message if the process dies.
        s.file.flush();
    }
    if (s.capture) {
        s.captured += line;
        s.captured += '\n';
    }
}

bool Log::openFile(const std::string& path) {
    LogState& s = state();
    if (s.file.is_open())
        s.file.close();
    if (path.empty())
        return true;
    s.file.open(path, std::ios::app);
    return s.file.is_open();
}

void Log::setQuiet(bool quiet) {
    state().quiet = quiet;
}
void Log::setCapture(bool capture) {
    state().capture = capture;
}
const std::string& Log::captured() {
    return state().captured;
}
void Log::clearCaptured() {
    state().captured.clear();
}

}  // namespace platform
