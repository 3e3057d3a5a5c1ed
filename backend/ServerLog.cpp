#include "backend/ServerLog.h"

#include <atomic>
#include <iostream>
#include <mutex>
#include <regex>

namespace backend {
namespace {
std::atomic<bool> quiet{false};
std::mutex outputMutex;
}  // namespace

void ServerLog::setQuiet(bool q) {
    quiet = q;
}

std::string ServerLog::redact(std::string_view text) {
    static const std::regex query(
        R"re(((?:auth|token|access_token|id_token|refresh_token|password|key|idToken|refreshToken|oobCode|secret)=)[^&\s"]+)re",
        std::regex::icase);
    static const std::regex jsonField(
        R"re(("(?:idToken|refreshToken|refresh_token|id_token|access_token|password|newPassword|oobCode|token|secret|key)"\s*:\s*")[^"]*("))re",
        std::regex::icase);
    std::string out(text);
    if (out.find('=') != std::string::npos)
        out = std::regex_replace(out, query, "$1***");
    if (out.find('"') != std::string::npos)
        out = std::regex_replace(out, jsonField, "$1***$2");
    return out;
}

void ServerLog::write(Level level, std::string_view text) {
    if (quiet)
        return;
    const char* prefix = level == Level::Info      ? "[info] "
                         : level == Level::Warning ? "[warning] "
                                                   : "[error] ";
    std::string line = prefix + redact(text) + "\n";
    std::lock_guard lock(outputMutex);
    std::cerr << line;
}

}  // namespace backend
