#pragma once
#include <string>

namespace platform {

// Where the game reads its packed content and keeps its per-user files.
class Paths {
public:
    // Per-user persistent data folder: --data-dir, else $XDG_DATA_HOME/tobrin,
    // else ~/.local/share/tobrin. Created on first use.
    static std::string dataFolder();
    static void setDataFolder(const std::string& folder);
    // Read-only streaming assets: $TOBRIN_STREAMING_ASSETS, else "StreamingAssets" beside
    // the executable.
    static std::string streamingAssets();
    static void setStreamingAssets(const std::string& folder);
    static std::string bundleFolder() { return streamingAssets() + "/AssetBundles"; }
    static std::string executableFolder();
};

}  // namespace platform
