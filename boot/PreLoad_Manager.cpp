/*
 * Sees to it that an Android expansion file is in place before the game scene loads. start() looks
 * for the file: if it is there, PrepareBundles() checks and unpacks it and CallScene() follows
 * whatever the outcome; otherwise the DownloadObb() routine fetches it and CloseAfterDownload()
 * quits, so that the next start takes the first path. update() polls the HTTP client while the
 * routine waits, and turns a lost focus or a quit request into appClosed, which ends the download
 * loop. state records the stage reached, and the screen made in awake() shows the progress or the
 * failure.
 */
#include "boot/PreLoad_Manager.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include <nlohmann/json.hpp>

#include "boot/ExpansionFile.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/SingleInstance.h"
#include "platform/core/Template.h"
#include "platform/io/Bundle.h"
#include "platform/io/Files.h"
#include "platform/io/Paths.h"
#include "platform/system/ScreenSleep.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiRect.h"

namespace tobrin {
using namespace platform;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

constexpr double kMiB = 1048576.0;
constexpr size_t kMaxPublishedBytes = 4096;
constexpr float kBarWidth = 760;

// Centres a box on its parent's centre, with x and y as offsets from there. In these literals a
// braced list made up of name and value pairs becomes a JSON object and any other list an array,
// so one brace more or less changes the shape.
json rect(float x, float y, float w, float h) {
    return {{"type", "UiRect"},    {"anchorMin", {0.5, 0.5}},    {"anchorMax", {0.5, 0.5}},
            {"pivot", {0.5, 0.5}}, {"anchoredPosition", {x, y}}, {"sizeDelta", {w, h}}};
}

json text(const char* name, float y, float w, float size, const char* color) {
    return {{"name", name},
            {"components",
             {rect(0, y, w, size * 1.6f),
              {{"type", "UiText"},
               {"text", ""},
               {"fontSize", size},
               {"alignment", "center"},
               {"color", color},
               {"raycastTarget", false}}}}};
}

// The whole screen: a dark cover, the download panel (bar and lines) and, below it, where
// the file comes from and goes to.
json screenTemplate() {
    // build() finds these objects by their names, so a name changed here must change there too.
    // The Fill rect starts with both anchors at x = 0 and so with no width, which suits the value
    // 0.
    json bar = {{"name", "Progress Slider"},
                {"components",
                 {rect(0, 0, kBarWidth, 34),
                  {{"type", "UiSlider"}, {"interactable", false}, {"value", 0}}}},
                {"children",
                 {{{"name", "Back"},
                   {"components",
                    {{{"type", "UiRect"}, {"stretch", true}},
                     {{"type", "UiImage"}, {"color", "#1d2a38"}, {"raycastTarget", false}}}}},
                  {{"name", "Fill"},
                   {"components",
                    {{{"type", "UiRect"},
                      {"anchorMin", {0, 0}},
                      {"anchorMax", {0, 1}},
                      {"sizeDelta", {0, 0}}},
                     {{"type", "UiImage"}, {"color", "#00ff00"}, {"raycastTarget", false}}}}}}}};
    json hud = {{"name", "HUD Container"},
                {"components", {{{"type", "UiRect"}, {"stretch", true}}}},
                {"children",
                 {text("Load Text", 60, 1000, 30, "#ffffff"), bar,
                  text("Restart Text 1", -70, 1200, 28, "#ff4040"),
                  text("Restart Text 2", -120, 1200, 28, "#ff4040")}}};
    json debug = {{"name", "Debug Container"},
                  {"components", {{{"type", "UiRect"}, {"stretch", true}}}},
                  {"children",
                   {text("Link Text", -250, 1240, 18, "#8fa3b8"),
                    text("Folder Text", -285, 1240, 18, "#8fa3b8")}}};
    return {{"name", "PreLoad Screen"},
            {"components",
             {{{"type", "Canvas"},
               {"sortingOrder", 100},
               {"referenceResolution", {1280, 720}},
               {"matchWidthOrHeight", 1}},
              {{"type", "UiRect"}, {"stretch", true}}}},
            {"children",
             {{{"name", "Cover"},
               {"components",
                {{{"type", "UiRect"}, {"stretch", true}},
                 {{"type", "UiImage"}, {"color", "#0b1118"}, {"raycastTarget", false}}}}},
              hud,
              debug}}};
}

// A reference that is not set is skipped, so the download logic can run even when the screen could
// not be made.
void setText(const Ref<UiText>& t, const std::string& value) {
    if (UiText* p = t.get())
        p->text = value;
}

// "<digits>" at the front of `s` from `at`; where they end, or npos when there are none.
size_t skipDigits(const std::string& s, size_t at) {
    // From 5 in "main.12.x" this returns 7; in "main.x" it returns npos. The cast is needed
    // because isdigit() is undefined for negative char values.
    size_t i = at;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
        ++i;
    return i == at ? std::string::npos : i;
}

}  // namespace

// One shared instance, made on first use. awake() copies androidObbServerLink out of it, so that
// value must be set before then; the other values are read where they are needed.
PreLoad_Manager::Settings& PreLoad_Manager::settings() {
    static Settings s;
    return s;
}

std::string PreLoad_Manager::GetAndroidInternalFilesDir() {
    // The first root that exists as a folder wins, so the order of the list is the order of
    // preference.
    for (const std::string& root : settings().storageRoots) {
        std::error_code ec;
        if (!root.empty() && fs::is_directory(root, ec))
            return root;
    }
    // A desktop playing the Android part keeps the file in its own data folder.
    return Paths::dataFolder();
}

std::string PreLoad_Manager::GetTobrinPath() {
    return std::string("/Android/obb/") + expansion::kApplicationId;
}

std::string PreLoad_Manager::GetObbFileName() const {
    return "main." + bundleVersionCode + "." + expansion::kApplicationId + ".obb";
}

std::string PreLoad_Manager::GetAndroidObbPath(bool include) const {
    // With root /r, version code 12 and ID for the application id, the full path is
    // /r/Android/obb/ID/main.12.ID.obb; without include it stops at the folder.
    std::string folder = GetAndroidInternalFilesDir() + GetTobrinPath();
    return include ? folder + "/" + GetObbFileName() : folder;
}

bool PreLoad_Manager::IsExpansionFileName(const std::string& name) {
    size_t at = 0;
    if (name.rfind("main.", 0) == 0)
        at = 5;
    else if (name.rfind("patch.", 0) == 0)
        at = 6;
    else
        return false;
    at = skipDigits(name, at);
    if (at == std::string::npos)
        return false;
    // What follows the digits must match as a whole, so another application's file is left alone;
    // a partial download ending in kPartSuffix counts as an expansion file too.
    std::string rest = name.substr(at);
    const std::string tail = std::string(".") + expansion::kApplicationId + ".obb";
    return rest == tail || rest == tail + FileDownload::kPartSuffix;
}

// The version code must be filled in before start() asks for the file name, which contains it. The
// HUD is hidden here and shown by DownloadObb(), so a start with the file in place does not bring
// up the download panel.
void PreLoad_Manager::awake() {
    claimInstance(instance, this, InstancePolicy::Overwrite);
    androidObbServerLink = settings().androidObbServerLink;
    if (bundleVersionCode.empty())
        bundleVersionCode = expansion::kVersionCode;
    http_ = std::make_unique<HttpClient>();
    build();
    if (GameObject* g = hudContainer.get())
        g->setActive(false);
    if (GameObject* g = debugContainer.get())
        g->setActive(showDebugUrls);
}

void PreLoad_Manager::build() {
    // The loader may run before anything else registered the interface's types.
    Ui::registerTypes();
    // On failure the references below stay unset, and the code that uses them tests each one
    // first.
    GameObject* root = Templates::instantiate(screenTemplate(), gameObject());
    if (!root) {
        Log::error("PreLoad_Manager: the download screen cannot be made");
        return;
    }
    hudContainer = Ui::findObject(root, "HUD Container");
    debugContainer = Ui::findObject(root, "Debug Container");
    progressSlider = Ui::find<UiSlider>(root, "Progress Slider");
    progressFill = Ui::find<UiImage>(root, "Fill");
    loadText = Ui::find<UiText>(root, "Load Text");
    restartText1 = Ui::find<UiText>(root, "Restart Text 1");
    restartText2 = Ui::find<UiText>(root, "Restart Text 2");
    linkText = Ui::find<UiText>(root, "Link Text");
    folderText = Ui::find<UiText>(root, "Folder Text");
}

void PreLoad_Manager::start() {
    std::error_code ec;
    const std::string file = GetAndroidObbPath(true);
    if (fs::is_regular_file(file, ec)) {
        Log::info("PreLoad_Manager: the expansion file is in place: " + file);
        std::string why;
        // An empty result does not stop the start: the reason is logged and the scene is loaded
        // all the same.
        bundleRoot = PrepareBundles(why);
        if (bundleRoot.empty())
            Log::warning("PreLoad_Manager: the bundles are read from the install folder: " + why);
        CallScene();
        return;
    }
    Log::info("PreLoad_Manager: no expansion file at " + file + ": downloading it");
    startRoutine(DownloadObb());
}

void PreLoad_Manager::update() {
    if (http_)
        http_->poll();
    // Leaving the application during the download ends it: a focus seen and then lost.
    switch (AppFocus::current()) {
        case AppFocus::State::Focused:
            hadFocus_ = true;
            break;
        case AppFocus::State::Unfocused:
            // Focus must have been seen first: with Unfocused, Focused, Unfocused the third state
            // ends the download, not the first. Clearing the flag reports each loss once.
            if (hadFocus_) {
                hadFocus_ = false;
                OnApplicationFocus(false);
            }
            break;
        case AppFocus::State::NoWindow:
            break;
    }
    // Limited to Downloading because CloseAfterDownload() requests a quit itself, and that one
    // must not count as leaving.
    if (Engine* e = Engine::current(); e && e->quitRequested() && state == State::Downloading)
        OnApplicationQuit();
}

void PreLoad_Manager::onDestroy() {
    if (download_)
        download_->cancel();
    download_.reset();
    if (state == State::Downloading)
        ScreenSleep::keepAwake(false);
}

void PreLoad_Manager::CallScene() {
    ScreenSleep::keepAwake(false);
    state = State::Loading;
    if (loadScene) {
        loadScene(endLoadScene);
        return;
    }
    if (Engine* e = Engine::current())
        e->scenes().loadScene(endLoadScene);
}

void PreLoad_Manager::CancelObbDownload() {
    // Nothing stops at once: DownloadObb() sees the flag after its current frame wait, then
    // cancels the transfer and shows the failure.
    appClosed = true;
}

void PreLoad_Manager::OnApplicationFocus(bool focus) {
    if (!focus)
        appClosed = true;
}

void PreLoad_Manager::OnApplicationQuit() {
    appClosed = true;
}

void PreLoad_Manager::SliderState(Color color) {
    if (UiImage* fill = progressFill.get())
        fill->color = color;
}

void PreLoad_Manager::removeOlderFiles(const std::string& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        Log::error("PreLoad_Manager: cannot make the expansion folder " + folder + ": " +
                   ec.message());
        return;
    }
    // Only this application's expansion files: the folder may be the data folder's own.
    int removed = 0;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        // symlink_status() looks at the link itself, so a link counts whatever it points to, while
        // a real folder is skipped whatever its name.
        const fs::file_status st = it->symlink_status(ec);
        if (ec || !(fs::is_regular_file(st) || fs::is_symlink(st)))
            continue;
        // The version is not compared, so a partial file or one under the current name goes as
        // well.
        if (!IsExpansionFileName(it->path().filename().string()))
            continue;
        if (Files::remove(it->path().string()))
            ++removed;
        else
            Log::warning("PreLoad_Manager: cannot delete " + it->path().string());
    }
    if (removed)
        Log::info("PreLoad_Manager: deleted " + std::to_string(removed) +
                  " older expansion file(s)");
}

bool PreLoad_Manager::readPublished(int64_t& length, std::string& sha256) const {
    const std::string path = settings().publishedInfo.empty()
                                 ? Paths::streamingAssets() + "/" + GetObbFileName() + ".json"
                                 : settings().publishedInfo;
    std::string why;
    auto bytes = Files::readAll(path, &why, kMaxPublishedBytes);
    if (!bytes) {
        Log::error(
            "PreLoad_Manager: the expansion file's published length and hash cannot be "
            "read (" +
            path + ": " + why + ")");
        return false;
    }
    const json j = json::parse(bytes->begin(), bytes->end(), nullptr, false);
    // "file" may be missing, but when present it must name this version's file, so info published
    // for another version is refused. Text that does not parse gives a discarded value, which is
    // not an object.
    const bool named = j.is_object() && (!j.contains("file") || j["file"] == GetObbFileName());
    if (!named || !j.contains("length") || !j["length"].is_number_unsigned() ||
        !j.contains("sha256") || !j["sha256"].is_string()) {
        Log::error("PreLoad_Manager: " + path +
                   " does not publish this expansion file's length "
                   "and hash");
        return false;
    }
    length = j["length"].get<int64_t>();
    sha256 = j["sha256"].get<std::string>();
    // Refuses 0, and also a value beyond the signed 64-bit range, which has turned negative by
    // now. Callers may use length and sha256 only when this returns true.
    return length > 0;
}

std::string PreLoad_Manager::PrepareBundles(std::string& why) const {
    const std::string file = GetAndroidObbPath(true);
    const fs::path unpacked = fs::path(Paths::dataFolder()) / kUnpackedFolder;
    const fs::path marker = unpacked / "source.json";
    int64_t length = 0;
    std::string sha256;
    if (!readPublished(length, sha256)) {
        why = "no published length and hash to check the expansion file against";
        return {};
    }
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    const auto stamp = fs::last_write_time(file, ec);
    if (ec) {
        why = "the expansion file cannot be read: " + ec.message();
        return {};
    }
    const long long ticks = stamp.time_since_epoch().count();
    // Unpacked before from this very file: nothing to do.
    if (auto bytes = Files::readAll(marker.string(), nullptr, kMaxPublishedBytes)) {
        // A matching hash, size and time stamp spare hashing and unpacking the whole file at each
        // start. New published info or a replaced file breaks the match and leads to the full
        // check below. The default of -1 can never equal a file's size, so a marker without a
        // length does not match.
        const json m = json::parse(bytes->begin(), bytes->end(), nullptr, false);
        if (m.is_object() && m.value("sha256", "") == sha256 &&
            m.value("length", int64_t{-1}) == static_cast<int64_t>(size) &&
            m.value("stamp", 0LL) == ticks && fs::is_directory(unpacked / "AssetBundles", ec))
            return unpacked.string();
    }
    // The cheap test comes first: a wrong length is found without reading the file.
    if (static_cast<int64_t>(size) != length) {
        why = "the expansion file is not the published one (its length differs)";
        return {};
    }
    const std::optional<std::string> actual = FileDownload::sha256OfFile(file);
    std::string expected = sha256;
    // The published hash may use capitals; it is folded here because the comparison is exact.
    for (char& c : expected)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!actual || *actual != expected) {
        why = "the expansion file is not the published one (its SHA-256 differs)";
        return {};
    }
    std::string error;
    std::optional<BundleArchive::Entries> entries = BundleArchive::read(file, &error);
    if (!entries) {
        why = "the expansion file cannot be unpacked: " + error;
        return {};
    }
    // Bundle files only, each a plain name: nothing may land outside the folder.
    for (const auto& [name, bytes] : *entries) {
        // "general" passes; "a/b", ".." and "Scene" do not. One such name refuses the whole
        // archive, and the check runs before anything is written.
        const bool plain =
            !name.empty() && name[0] != '.' &&
            std::all_of(name.begin(), name.end(), [](unsigned char c) {
                return std::islower(c) || std::isdigit(c) || c == '_' || c == '-' || c == '.';
            });
        if (!plain) {
            why = "the expansion file holds an entry that is not a bundle file: " + name;
            return {};
        }
    }
    // Everything is written beside the real folder first, so a failed write leaves the earlier
    // unpack as it was.
    const fs::path fresh = fs::path(Paths::dataFolder()) / (std::string(kUnpackedFolder) + ".new");
    fs::remove_all(fresh, ec);
    fs::create_directories(fresh / "AssetBundles", ec);
    bool written = !ec;
    // Once written is false the && skips the remaining writes, so error keeps the reason of the
    // first one that failed.
    for (const auto& [name, bytes] : *entries)
        written =
            written && Files::writeAtomic((fresh / "AssetBundles" / name).string(), bytes, &error);
    // The marker is written last, so it is there only with a full set of bundles. The hash goes in
    // as published, not in lower case, because the next start compares it with the published text.
    const std::string m =
        json{{"sha256", sha256}, {"length", static_cast<int64_t>(size)}, {"stamp", ticks}}.dump();
    written = written && Files::writeAtomic((fresh / "source.json").string(),
                                            std::vector<uint8_t>(m.begin(), m.end()), &error);
    if (written) {
        // rename() cannot replace a folder that has files in it, so the old one has to go first.
        fs::remove_all(unpacked, ec);
        fs::rename(fresh, unpacked, ec);
        written = !ec;
        if (ec)
            error = ec.message();
    }
    if (!written) {
        fs::remove_all(fresh, ec);
        why = "the bundles cannot be unpacked into " + unpacked.string() + ": " + error;
        return {};
    }
    Log::info("PreLoad_Manager: unpacked " + std::to_string(entries->size()) +
              " bundle(s) from the expansion file");
    return unpacked.string();
}

void PreLoad_Manager::showProgress() {
    const int64_t d = download_ ? download_->receivedBytes() : 0;
    const float p = download_ ? download_->progress() : 0;
    if (d == shownBytes_ && p == shownProgress_)
        return;
    shownBytes_ = d;
    shownProgress_ = p;
    const auto received = static_cast<int64_t>(static_cast<double>(d) / kMiB);
    // The total is derived from the share received: 52428800 bytes at 0.25 show as 50mb of 200mb
    // and 25%. While the share is 0 the total is shown as 0, which avoids dividing by zero.
    const auto total = p > 0 ? static_cast<int64_t>(static_cast<double>(d) / p / kMiB) : 0;
    const auto percent = static_cast<int>(p * 100);
    setText(loadText, std::to_string(received) + "mb / " + std::to_string(total) + "mb   -   " +
                          std::to_string(percent) + "%");
    if (UiSlider* s = progressSlider.get())
        s->setValue(p, false);
}

void PreLoad_Manager::showFailure() {
    setText(restartText1, kRestartLine1);
    setText(restartText2, kRestartLine2);
    SliderState(redColor);
    // Without a download, as when the address was refused, the network error line is used.
    const FileDownload::Result r =
        download_ ? download_->result() : FileDownload::Result::NetworkError;
    // A cancelled download has no line of its own. The appClosed test comes last so that its line
    // replaces any other.
    std::string line;
    if (r == FileDownload::Result::HttpError)
        line = kHttpError;
    if (r != FileDownload::Result::HttpError && r != FileDownload::Result::Cancelled)
        line = kNetworkError;
    if (appClosed)
        line = kAppClosedError;
    setText(loadText, line);
}

Routine PreLoad_Manager::DownloadObb() {
    state = State::Downloading;
    ScreenSleep::keepAwake(true);
    if (GameObject* g = hudContainer.get())
        g->setActive(true);
    // A variable link is used whole; a base gets a slash if it lacks one, then the file name.
    // empty() is tested before back(), which is undefined on an empty string.
    const std::string address =
        getVariableLink ? androidObbServerLink
                        : (settings().obbBaseUrl.empty() || settings().obbBaseUrl.back() == '/'
                               ? settings().obbBaseUrl
                               : settings().obbBaseUrl + "/") +
                              GetObbFileName();
    const std::string target = GetAndroidObbPath(true);
    if (GameObject* g = debugContainer.get())
        g->setActive(showDebugUrls);
    if (showDebugUrls) {
        setText(linkText, address);
        setText(folderText, target);
    }
    SliderState(greenColor);
    setText(restartText1, "");
    setText(restartText2, "");

    // No older expansion file may stay, even when this download fails.
    removeOlderFiles(GetAndroidObbPath(false));

    FileDownload::Request request;
    request.url = address;
    request.target = target;
    request.connectTimeoutSeconds = settings().connectTimeoutSeconds;
    request.idleTimeoutSeconds = settings().idleTimeoutSeconds;
    request.timeoutSeconds = settings().timeoutSeconds;
    bool ready = true;
    // With an empty base the address would still hold the file name, so the base itself is tested.
    if (getVariableLink ? address.empty() : settings().obbBaseUrl.empty()) {
        Log::error(
            "PreLoad_Manager: no expansion-file address is set (androidObbServerLink): "
            "nothing to download from");
        ready = false;
    } else if (!readPublished(request.length, request.sha256)) {
        ready = false;
    } else if (!HttpClient::isPrivateChannel(address)) {
        Log::error(
            "PreLoad_Manager: the expansion file is fetched only over https or from this "
            "machine; the address was refused");
        ready = false;
    }
    if (ready) {
        download_ = FileDownload::start(*http_, std::move(request));
        showProgress();
        // The loop only waits and redraws; update() polls the client in the meantime.
        while (!download_->done() && !appClosed) {
            co_await wait::nextFrame();
            showProgress();
        }
    }
    // ready is tested first because download_ may be unset without it. A download that completed
    // just as appClosed was set still counts as a success.
    if (!ready || download_->result() != FileDownload::Result::Complete) {
        if (download_ && !download_->done())
            download_->cancel();
        if (download_ && !appClosed)
            Log::error("PreLoad_Manager: the expansion file download failed: " +
                       download_->error());
        else if (appClosed)
            Log::error(
                "PreLoad_Manager: the expansion file download was ended: the application "
                "was left");
        showFailure();
        state = State::Failed;
        ScreenSleep::keepAwake(false);
        co_return;
    }
    // The last numbers are drawn first, because showProgress() writes to loadText too and would
    // replace the completion line.
    showProgress();
    setText(loadText, kComplete);
    Log::info("PreLoad_Manager: the expansion file is in place: " + target);
    state = State::Complete;
    startRoutine(CloseAfterDownload());
}

Routine PreLoad_Manager::CloseAfterDownload() {
    co_await wait::realSeconds(0.3f);
    setText(restartText1, kMustRestart);
    // Shows 3, 2, 1 and 0 with a second after each but the last, so with the pause above the quit
    // is requested about 3.3 seconds after the download ended.
    for (int n = 3; n >= 0; --n) {
        setText(restartText2, kRestartingIn + std::to_string(n));
        if (n > 0)
            co_await wait::realSeconds(1);
    }
    state = State::Quitting;
    ScreenSleep::keepAwake(false);
    Log::info("PreLoad_Manager: closing; the next start finds the expansion file");
    if (Engine* e = Engine::current())
        e->requestQuit();
}

}  // namespace tobrin
