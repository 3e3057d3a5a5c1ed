#pragma once
// The game's tests against the real local server: where the program is, how it is started for
// a test, and the log as those tests read it.
#include <filesystem>
#include <string>

#include "platform/base/Log.h"
#include "tests/support/BackendLauncher.h"

namespace test_support {

inline const std::string kLocalBackend = std::string(TOBRIN_BIN_DIR) + "/tobrin-backend";

// The shipped configuration on a free loopback port, its data in `dataDir`, its log silent.
// `scryptCost` 0 keeps the configured password hash; tests of e-mail accounts pass a cheap one.
inline BackendLauncher::Options localServer(const std::filesystem::path& dataDir,
                                            int scryptCost = 0) {
    return {kLocalBackend,    std::string(TOBRIN_SOURCE_DIR) + "/backend/tobrin-backend.json",
            dataDir.string(), {},
            scryptCost,       true};
}

// The game's log lines kept for the test to read, from none, and not printed.
inline void captureLog() {
    platform::Log::setQuiet(true);
    platform::Log::setCapture(true);
    platform::Log::clearCaptured();
}

}  // namespace test_support
