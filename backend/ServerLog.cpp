/*
 * Writes log lines to standard error from any thread, masking the text first and dropping every
 * level, errors included, while quiet is set.
 */
#include "backend/ServerLog.h"

#include <atomic>
#include <iostream>
#include <mutex>

#include "platform/base/Redact.h"

namespace backend {
namespace {
std::atomic<bool> quiet{false};
std::mutex outputMutex;
}  // namespace

void ServerLog::setQuiet(bool q) {
    quiet = q;
}

std::string ServerLog::redact(std::string_view text) {
    return platform::redactSecrets(text);
}

void ServerLog::write(Level level, std::string_view text) {
    if (quiet)
        return;
    const char* prefix = level == Level::Info      ? "[info] "
                         : level == Level::Warning ? "[warning] "
                                                   : "[error] ";
    // The line is built before the lock is taken, and the lock keeps lines from different threads
    // from mixing.
    std::string line = prefix + redact(text) + "\n";
    std::lock_guard lock(outputMutex);
    std::cerr << line;
}

}  // namespace backend
