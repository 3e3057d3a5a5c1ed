#pragma once
// One local backend served to a whole test suite, on a data folder of its own, with the
// operators' `set` for the server values the tests change.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/BackendLauncher.h"

namespace test_support {

class SuiteBackend {
public:
    static std::string binary() { return std::string(TOBRIN_BIN_DIR) + "/tobrin-backend"; }

    // Starts it under a fresh folder named by `tag`; false (the suite's tests skip) when the
    // program is not built or does not start.
    bool start(const std::string& tag) {
        if (!std::filesystem::exists(binary()))
            return false;
        folder_ = std::filesystem::temp_directory_path() /
                  ("tobrin-" + tag + "-server-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        server_ = std::make_unique<BackendLauncher>();
        if (!server_->start({binary(),
                             std::string(TOBRIN_SOURCE_DIR) + "/backend/tobrin-backend.json",
                             folder_.string(),
                             {},
                             0,
                             true}))
            server_.reset();
        return server_ != nullptr;
    }
    void stop() {
        server_.reset();
        if (!folder_.empty())
            std::filesystem::remove_all(folder_);
    }
    bool running() const { return server_ != nullptr; }
    BackendLauncher* operator->() const { return server_.get(); }
    const std::filesystem::path& folder() const { return folder_; }

    // An operator's change of a server value (JSON text), on the running server.
    bool set(const std::string& path, const std::string& json) const {
        const std::string cmd = binary() + " --data-dir " + folder_.string() + " set " + path +
                                " '" + json + "' >/dev/null 2>&1";
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    std::unique_ptr<BackendLauncher> server_;
    std::filesystem::path folder_;
};

}  // namespace test_support
