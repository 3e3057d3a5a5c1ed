/*
 * Works out the folders for packed content and per-user data and keeps both in strings shared by
 * the whole process. The environment is consulted only while a string is empty, so a folder set
 * beforehand wins and later changes to the environment go unnoticed.
 */
#include "platform/io/Paths.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/base/Log.h"

namespace platform {
namespace fs = std::filesystem;
namespace {
std::string g_data;
std::string g_streaming;
}  // namespace

std::string Paths::executableFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // When the link cannot be read, the current folder stands in.
    return ec ? std::string(".") : exe.parent_path().string();
}

std::string Paths::dataFolder() {
    if (g_data.empty()) {
        if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
            g_data = std::string(xdg) + "/tobrin";
        else if (const char* home = std::getenv("HOME"); home && *home)
            g_data = std::string(home) + "/.local/share/tobrin";
        else
            g_data = "./tobrin-data";
    }
    // Runs on every call, so a folder given by setDataFolder is created too; a failure is only
    // logged.
    std::error_code ec;
    fs::create_directories(g_data, ec);
    if (ec)
        Log::error("cannot create the data folder " + g_data + ": " + ec.message());
    return g_data;
}

void Paths::setDataFolder(const std::string& folder) {
    g_data = folder;
}

std::string Paths::streamingAssets() {
    if (g_streaming.empty()) {
        if (const char* env = std::getenv("TOBRIN_STREAMING_ASSETS"); env && *env)
            g_streaming = env;
        else
            g_streaming = executableFolder() + "/StreamingAssets";
    }
    return g_streaming;
}

void Paths::setStreamingAssets(const std::string& folder) {
    g_streaming = folder;
}

}  // namespace platform
