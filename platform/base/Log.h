#pragma once
#include <string>
#include <string_view>

namespace platform {

// Plain text log lines at three levels, to standard error and to a log file.
// Secrets never reach the log: known secret-bearing fields are masked on the way out.
class Log {
public:
    enum class Level { Info, Warning, Error };

    static void info(std::string_view text) { write(Level::Info, text); }
    static void warning(std::string_view text) { write(Level::Warning, text); }
    static void error(std::string_view text) { write(Level::Error, text); }
    static void write(Level level, std::string_view text);

    // Opens (appends to) the log file; an empty path closes it.
    static bool openFile(const std::string& path);
    // Silences standard error (tests, benchmarks); the file and the capture still receive lines.
    static void setQuiet(bool quiet);
    // Keeps every line in memory for tests to read back.
    static void setCapture(bool capture);
    static const std::string& captured();
    static void clearCaptured();

    // Masks values of token, password and key fields in a line ("auth=...", "\"idToken\":\"...\"").
    static std::string redact(std::string_view text);
};

}  // namespace platform
