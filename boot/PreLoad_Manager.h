#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/net/Download.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiSlider.h"
#include "platform/ui/UiText.h"

namespace tobrin {

// The Android build's first scene: makes sure the expansion file with the content bundles is
// in the shared storage folder. When it is, the game goes on to `endLoadScene`; when it is
// not, it is downloaded with a progress bar, checked, put in place, and the application
// closes so that the next start finds it. Its screen is drawn from code, since the bundles may
// be exactly what is missing.
class PreLoad_Manager : public platform::Component {
public:
    PLATFORM_COMPONENT(PreLoad_Manager, platform::Component)

    // Build and command-line settings.
    struct Settings {
        std::string androidObbServerLink;  // the full download address (--obb-url)
        std::string obbBaseUrl;            // where expansion files lie, by file name
        // Where shared storage may be, tried in order; the data folder comes after them.
        std::vector<std::string> storageRoots = {"/storage/emulated/0", "/mnt/sdcard", "/sdcard",
                                                 "/storage/sdcard0", "/storage/sdcard1"};
        // The published length and hash: "<file>.json" beside the packed file; empty: in the
        // streaming assets.
        std::string publishedInfo;
        double connectTimeoutSeconds = 15;
        double idleTimeoutSeconds = 30;
        double timeoutSeconds = 3600;
    };
    static Settings& settings();

    static inline platform::Ref<PreLoad_Manager> instance;

    // Texts shown to the player.
    static constexpr const char* kRestartLine1 =
        "An error has ocurred and the download must be restarted";
    static constexpr const char* kRestartLine2 = "Please restart the APP to retry the download";
    static constexpr const char* kHttpError = "HTTP Error";
    static constexpr const char* kNetworkError = "Network Error";
    static constexpr const char* kAppClosedError = "App Closed Error";
    static constexpr const char* kComplete = "DOWNLOAD COMPLETE";
    static constexpr const char* kMustRestart = "The app must be restarted.";
    static constexpr const char* kRestartingIn = "Restarting in... ";

    bool showDebugUrls = true;
    std::string endLoadScene = "Persistent";
    bool getVariableLink = true;
    std::string androidObbServerLink;  // from the settings when created
    std::string bundleVersionCode;     // the build's version code
    platform::Ref<platform::GameObject> hudContainer;
    platform::Ref<platform::GameObject> debugContainer;
    platform::Ref<platform::UiText> linkText, folderText;
    platform::Ref<platform::UiSlider> progressSlider;
    platform::Ref<platform::UiImage> progressFill;
    platform::Ref<platform::UiText> loadText, restartText1, restartText2;
    platform::Color greenColor{0, 1, 0, 1};
    platform::Color redColor{1, 0, 0, 1};
    bool appClosed = false;

    enum class State { Checking, Loading, Downloading, Failed, Complete, Quitting };
    State state = State::Checking;
    // What `CallScene` opens; unset, the scene `endLoadScene` is loaded in this engine.
    std::function<void(const std::string&)> loadScene;

    std::string GetAndroidObbPath(bool include) const;
    // The storage root: the first existing folder of the settings' list, else the data folder.
    static std::string GetAndroidInternalFilesDir();
    static std::string GetTobrinPath();
    std::string GetObbFileName() const;
    void CallScene();
    void CancelObbDownload();
    void SliderState(platform::Color color);
    // The application lost or regained the focus; it is about to quit.
    void OnApplicationFocus(bool focus);
    void OnApplicationQuit();

    // The game reads its bundles from the checked expansion file: unpacked once into the data
    // folder's "Expansion", again only when the file changes. The streaming-assets folder
    // that holds them ("<that>/AssetBundles"), or empty (and `why`) when the file is not the
    // published one or cannot be unpacked: the install folder's bundles are read then.
    std::string PrepareBundles(std::string& why) const;
    static constexpr const char* kUnpackedFolder = "Expansion";
    // Set when the file was present and its bundles are ready (see PrepareBundles).
    std::string bundleRoot;

    // Whether `name` is an expansion file of this application (or one being received), the
    // only files the loader ever deletes.
    static bool IsExpansionFileName(const std::string& name);

    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

    platform::Routine DownloadObb();
    platform::Routine CloseAfterDownload();

private:
    void build();
    void removeOlderFiles(const std::string& folder);
    void showProgress();
    void showFailure();
    bool readPublished(int64_t& length, std::string& sha256) const;

    std::unique_ptr<platform::HttpClient> http_;
    std::shared_ptr<platform::FileDownload> download_;
    bool hadFocus_ = false;
    float shownProgress_ = -1;
    int64_t shownBytes_ = -1;
};

}  // namespace tobrin
