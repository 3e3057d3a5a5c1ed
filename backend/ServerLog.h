#pragma once
#include <string>
#include <string_view>

namespace backend {

// The server's log: plain lines at three levels on standard error. Token, password, key and
// secret values are masked on the way out, whatever the caller passes.
class ServerLog {
public:
    enum class Level { Info, Warning, Error };
    static void info(std::string_view text) { write(Level::Info, text); }
    static void warning(std::string_view text) { write(Level::Warning, text); }
    static void error(std::string_view text) { write(Level::Error, text); }
    static void write(Level level, std::string_view text);
    static void setQuiet(bool quiet);
    static std::string redact(std::string_view text);
};

}  // namespace backend
