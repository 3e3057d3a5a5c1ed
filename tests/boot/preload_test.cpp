// The Android loader: a present expansion file goes straight on; a missing one is downloaded,
// checked against its published length and hash, and put in place, or fails with the lines
// the player reads.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "boot/ExpansionFile.h"
#include "boot/PreLoad_Manager.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/io/Bundle.h"
#include "platform/io/Paths.h"
#include "platform/net/Download.h"
#include "platform/system/ScreenSleep.h"
#include "platform/ui/UiSystem.h"
#include "platform/window/SdlWindow.h"
#include "tests/support/TestFolder.h"

namespace tobrin {
namespace {
using namespace platform;
namespace fs = std::filesystem;

// The expansion file's bytes, as the build would publish them.
std::string fileBytes(size_t n, char seed) {
    // The low byte of i * 7 repeats every 256 bytes; i >> 9 shifts the pattern by one every 512,
    // so that neighbouring blocks differ. With seed 3, byte 0 is 3, byte 1 is 10 and byte 512 is 4
    // (3 + 3584 + 1, modulo 256).
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(seed + i * 7 + (i >> 9));
    return s;
}

std::string sha256Of(const fs::path& dir, const std::string& bytes) {
    const fs::path p = dir / "hash-me";
    // The hash is taken from a file, so the bytes go through a scratch file in dir, which must
    // exist. The stream is a temporary and closes at the end of the statement, so everything is
    // written before hashing. A failed hash comes back as an empty string.
    std::ofstream(p, std::ios::binary) << bytes;
    auto h = FileDownload::sha256OfFile(p.string());
    fs::remove(p);
    return h.value_or("");
}

// A static file server of the test's own on loopback: the good file, one cut short, one of
// the right length with other bytes, an error status, one that never answers, one that
// sends half and then waits (bounded) for the test.
class ObbServer {
public:
    explicit ObbServer(std::string good) : good_(std::move(good)) {
        // The handlers capture this and are registered before the listening thread starts. They
        // read good_ from server threads, so it must not change after construction.
        server_.Get("/main.obb", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(good_, "application/octet-stream");
        });
        server_.Get("/short.obb", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(good_.substr(0, good_.size() / 2), "application/octet-stream");
        });
        server_.Get("/wrong.obb", [this](const httplib::Request&, httplib::Response& res) {
            std::string bad = good_;
            // One byte is flipped and the length stays the same, so a length check passes and only
            // the hash can tell. It needs a file that is not empty.
            bad[bad.size() / 3] ^= 0x5a;
            res.set_content(bad, "application/octet-stream");
        });
        server_.Get("/long.obb", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(good_ + "trailing bytes", "application/octet-stream");
        });
        server_.Get("/missing.obb", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("not here", "text/plain");
        });
        server_.Get("/silent.obb", [this](const httplib::Request&, httplib::Response& res) {
            // The answer goes out only after the handler returns, so the client sees no status
            // line and no headers while this waits.
            waitForRelease();
            res.set_content(good_, "application/octet-stream");
        });
        server_.Get("/half.obb", [this](const httplib::Request&, httplib::Response& res) {
            // The full size is announced, but only the first half is sent. For 307218 bytes the
            // first call writes 153609; the next comes with offset 153609, waits, and then returns
            // false to break off the transfer.
            res.set_content_provider(good_.size(), "application/octet-stream",
                                     [this](size_t offset, size_t, httplib::DataSink& sink) {
                                         const size_t half = good_.size() / 2;
                                         if (offset < half)
                                             return sink.write(good_.data() + offset,
                                                               half - offset);
                                         waitForRelease();
                                         return false;
                                     });
        });
        // An idle connection kept open by a client is dropped after one second, so it cannot hold
        // up the shutdown for long.
        server_.set_keep_alive_timeout(1);
        // The system picks a free port, so runs side by side do not collide, and url() is valid
        // before the thread starts.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Waits up to about two seconds for the server to run, so that the destructor, however
        // soon it comes, has a running server to stop.
        for (int i = 0; i < 2000 && !server_.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~ObbServer() {
        // Held handlers are let go first; otherwise stopping and joining could wait out their five
        // seconds. The join must come before the members used by the thread are destroyed.
        released_ = true;
        server_.stop();
        if (thread_.joinable())
            thread_.join();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    // Held answers wait at most five seconds.
    void waitForRelease() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!released_ && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::string good_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    // Set by the test's thread and polled by the server's, hence atomic.
    std::atomic<bool> released_{false};
};

class PreLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        Log::setCapture(true);
        Log::clearCaptured();
        folder = freshTestFolder("tobrin-preload");
        Paths::setDataFolder(folder.string());
        // 307218 bytes, so half is 153609 and the progress can stand at exactly 50%.
        good = fileBytes(300 * 1024 + 18, 3);  // halves exactly
        const std::string sha = sha256Of(folder, good);
        published = folder / "published.json";
        // The record the loader checks a file against. As a temporary, the stream is closed by the
        // end of the statement, before a loader can read it.
        std::ofstream(published) << "{\"file\": \"" << obbName()
                                 << "\", \"length\": " << good.size() << ", \"sha256\": \"" << sha
                                 << "\"}";
        PreLoad_Manager::Settings& s = PreLoad_Manager::settings();
        // The settings are shared by the whole process, so each test starts from the defaults and
        // TearDown puts them back.
        s = PreLoad_Manager::Settings{};
        s.storageRoots.clear();  // the data folder is the storage root
        s.publishedInfo = published.string();
        // One idle second is well below the server's five-second hold, so a stalled answer ends by
        // the loader's own limit. The 20 seconds for the whole transfer lie beyond the 15 that
        // runWhileDownloading allows.
        s.idleTimeoutSeconds = 1;
        s.connectTimeoutSeconds = 2;
        s.timeoutSeconds = 20;
        server = std::make_unique<ObbServer>(good);
    }
    void TearDown() override {
        engine.reset();  // its connections close first: the server then stops at once
        server.reset();
        PreLoad_Manager::settings() = PreLoad_Manager::Settings{};
        // With an error code, a file that cannot be removed does not throw out of the teardown.
        std::error_code ec;
        fs::remove_all(folder, ec);
        Log::setCapture(false);
    }

    static std::string obbName() {
        return std::string("main.") + expansion::kVersionCode + "." + expansion::kApplicationId +
               ".obb";
    }
    fs::path obbFolder() const { return folder / "Android" / "obb" / expansion::kApplicationId; }
    fs::path obbPath() const { return obbFolder() / obbName(); }

    // The loader in an engine of its own; `link` is where it downloads from.
    PreLoad_Manager* makeLoader(const std::string& link) {
        // The link is set before the component is created. An empty one is fine for tests where
        // the file is already in place.
        PreLoad_Manager::settings().androidObbServerLink = link;
        // Replacing the engine destroys the former one with its loader, so a pointer from an
        // earlier makeLoader call is dead after this. The folder and its files stay, which lets a
        // test play several starts in a row.
        engine = std::make_unique<Engine>();
        engine->scenes().createScene("PreLoad");
        PreLoad_Manager* pre =
            GameObject::create("PreLoad_Manager")->addComponent<PreLoad_Manager>();
        // Scene changes are recorded instead of carried out; an empty list therefore means that
        // the loader did not go on to the game.
        pre->loadScene = [this](const std::string& scene) { loaded.push_back(scene); };
        return pre;
    }

    // Frames until the loader leaves the download (bounded in frames and in real time).
    void runWhileDownloading(PreLoad_Manager* pre) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        // A frame runs before the state is read, because a new loader has not been stepped yet. If
        // the time runs out, the state is still Downloading and the caller's check on it fails.
        engine->frame();
        while (pre->state == PreLoad_Manager::State::Downloading &&
               std::chrono::steady_clock::now() < until) {
            engine->frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // An unset reference becomes a readable mark, so a failed check prints it instead of crashing.
    static std::string text(const Ref<UiText>& t) { return t ? t->text : "<none>"; }
    void expectFailed(PreLoad_Manager* pre, const std::string& line) {
        // The whole picture of a failure, shared by the tests: state, the three lines, a red bar,
        // no file on disk, no scene change and the screen allowed to sleep again. An ASSERT here
        // ends only this helper; the test that called it goes on.
        EXPECT_EQ(pre->state, PreLoad_Manager::State::Failed);
        EXPECT_EQ(text(pre->loadText), line);
        EXPECT_EQ(text(pre->restartText1), PreLoad_Manager::kRestartLine1);
        EXPECT_EQ(text(pre->restartText2), PreLoad_Manager::kRestartLine2);
        ASSERT_TRUE(pre->progressFill);
        EXPECT_EQ(pre->progressFill->color.r, 1.0f);
        EXPECT_EQ(pre->progressFill->color.g, 0.0f);
        // Nothing half-received is left, and nothing was marked complete.
        EXPECT_FALSE(fs::exists(obbPath()));
        // The download is received under the final name plus this suffix, so both names must be
        // gone.
        EXPECT_FALSE(fs::exists(obbPath().string() + FileDownload::kPartSuffix));
        EXPECT_TRUE(loaded.empty());
        EXPECT_FALSE(ScreenSleep::keptAwake());
    }

    fs::path folder, published;
    // This string, the server's copy and the published length and hash must describe the same
    // bytes. A test that changes one has to renew all three, as Pictures does.
    std::string good;
    std::unique_ptr<ObbServer> server;
    std::unique_ptr<Engine> engine;
    std::vector<std::string> loaded;
};

TEST_F(PreLoadTest, NamesTheFileAfterTheApplication) {
    PreLoad_Manager* pre = makeLoader("");
    EXPECT_EQ(pre->GetObbFileName(), obbName());
    EXPECT_EQ(PreLoad_Manager::GetTobrinPath(),
              std::string("/Android/obb/") + expansion::kApplicationId);
    // False asks for the folder alone, true for the folder with the file name.
    EXPECT_EQ(pre->GetAndroidObbPath(false), obbFolder().string());
    EXPECT_EQ(pre->GetAndroidObbPath(true), obbPath().string());
    // An existing shared-storage folder of the list comes before the data folder.
    const fs::path sd = folder / "sdcard";
    fs::create_directories(sd);
    // The first root does not exist and is passed over; the second does and wins over the data
    // folder.
    PreLoad_Manager::settings().storageRoots = {(folder / "absent").string(), sd.string()};
    EXPECT_EQ(PreLoad_Manager::GetAndroidInternalFilesDir(), sd.string());
}

TEST_F(PreLoadTest, AFilePresentGoesOnAtOnceWithoutTheDownloadScreen) {
    fs::create_directories(obbFolder());
    std::ofstream(obbPath(), std::ios::binary) << good;
    PreLoad_Manager* pre = makeLoader(server->url("/main.obb"));
    engine->frame();
    // The bytes match the published record but are not a bundle archive, and the loader still goes
    // on to the game after one frame.
    EXPECT_EQ(loaded, std::vector<std::string>{"Persistent"});
    EXPECT_EQ(pre->state, PreLoad_Manager::State::Loading);
    ASSERT_TRUE(pre->hudContainer);
    EXPECT_FALSE(pre->hudContainer->activeSelf());
}

TEST_F(PreLoadTest, AGoodDownloadIsPutInPlaceThenCountsDownAndQuits) {
    PreLoad_Manager* pre = makeLoader(server->url("/main.obb"));
    runWhileDownloading(pre);
    ASSERT_EQ(pre->state, PreLoad_Manager::State::Complete) << text(pre->loadText);
    EXPECT_EQ(text(pre->loadText), PreLoad_Manager::kComplete);
    EXPECT_EQ(text(pre->linkText), server->url("/main.obb"));
    EXPECT_EQ(text(pre->folderText), obbPath().string());
    ASSERT_TRUE(fs::exists(obbPath()));
    EXPECT_EQ(fs::file_size(obbPath()), good.size());
    EXPECT_FALSE(fs::exists(obbPath().string() + FileDownload::kPartSuffix));
    EXPECT_TRUE(pre->hudContainer->activeSelf());
    EXPECT_EQ(pre->progressSlider->value(), 1.0f);

    // The countdown, in frames of real time (1/60 s each here).
    std::vector<std::string> countdown;
    int frames = 0;
    // Stops at 600 frames if the quit does not come. The line stays the same for many frames, so
    // only a change is recorded.
    while (!engine->quitRequested() && frames < 600) {
        engine->frame();
        ++frames;
        const std::string line = text(pre->restartText2);
        if (!line.empty() && (countdown.empty() || countdown.back() != line))
            countdown.push_back(line);
    }
    EXPECT_TRUE(engine->quitRequested());
    EXPECT_EQ(countdown, (std::vector<std::string>{"Restarting in... 3", "Restarting in... 2",
                                                   "Restarting in... 1", "Restarting in... 0"}));
    EXPECT_EQ(text(pre->restartText1), PreLoad_Manager::kMustRestart);
    // 0.3 s is 18 frames and three seconds are 180, together 198; two frames either way allow for
    // rounding of the time steps.
    EXPECT_NEAR(frames, 198, 2);  // 0.3 s and three whole seconds
    EXPECT_EQ(pre->state, PreLoad_Manager::State::Quitting);
    EXPECT_TRUE(loaded.empty());  // the next start finds the file
}

TEST_F(PreLoadTest, ABadAnswerIsDeletedAndNeverCompletes) {
    struct Case {
        const char* path;
        const char* line;
    };
    // The first three answer with a success status and fail on length or content: half the file,
    // one changed byte, 14 bytes too many. The last fails on its status and so shows the other
    // line. All share one folder, so a file left by one case would show up in the next.
    for (const Case& c : {Case{"/short.obb", PreLoad_Manager::kNetworkError},
                          Case{"/wrong.obb", PreLoad_Manager::kNetworkError},
                          Case{"/long.obb", PreLoad_Manager::kNetworkError},
                          Case{"/missing.obb", PreLoad_Manager::kHttpError}}) {
        SCOPED_TRACE(c.path);
        loaded.clear();
        PreLoad_Manager* pre = makeLoader(server->url(c.path));
        runWhileDownloading(pre);
        expectFailed(pre, c.line);
    }
}

TEST_F(PreLoadTest, AServerThatNeverAnswersTimesOut) {
    PreLoad_Manager* pre = makeLoader(server->url("/silent.obb"));
    const auto began = std::chrono::steady_clock::now();
    runWhileDownloading(pre);
    // Four seconds is less than the server's five-second hold, so passing means that the loader
    // gave up by itself and not that the answer arrived.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(4));
    expectFailed(pre, PreLoad_Manager::kNetworkError);
}

TEST_F(PreLoadTest, LeavingTheApplicationEndsTheDownload) {
    // Losing focus, quitting and cancelling must all end the same way, so each is tried on a fresh
    // loader.
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        PreLoad_Manager* pre = makeLoader(server->url("/half.obb"));
        // The server stops at half, so the slider comes to rest at 0.5; the bound keeps a stuck
        // download from looping forever.
        for (int i = 0; i < 2000 && pre->progressSlider->value() < 0.5f; ++i) {
            engine->frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(pre->state, PreLoad_Manager::State::Downloading);
        EXPECT_TRUE(ScreenSleep::keptAwake());
        // The file is under one megabyte, so both counts read 0mb while the share is 153609 of
        // 307218, or 50%. Comparing find with 0 asks that the line begins with this text.
        EXPECT_EQ(text(pre->loadText).find("0mb / 0mb   -   50%"), 0u) << text(pre->loadText);
        if (way == 0)
            pre->OnApplicationFocus(false);
        else if (way == 1)
            pre->OnApplicationQuit();
        else
            pre->CancelObbDownload();
        // The call itself sets the flag; the failure screen and the removal of the partial file
        // are checked after two more frames.
        EXPECT_TRUE(pre->appClosed);
        engine->frame();
        engine->frame();
        expectFailed(pre, PreLoad_Manager::kAppClosedError);
    }
}

TEST_F(PreLoadTest, OlderExpansionFilesGoEvenWhenTheDownloadFailsOtherFilesStay) {
    fs::create_directories(obbFolder());
    const std::string id = expansion::kApplicationId;
    // A main file, a patch file and an unfinished download, all with this application's id and
    // another version number.
    const std::vector<std::string> older = {"main.100." + id + ".obb", "patch.100." + id + ".obb",
                                            "main.157." + id + ".obb.part"};
    // Each misses the pattern in one way: another application's id, an unrelated name, no version
    // number, a longer ending.
    const std::vector<std::string> others = {"main.100.org.other.game.obb", "notes.txt",
                                             "main." + id + ".obb", "main.100." + id + ".obbx"};
    for (const std::string& name : older)
        std::ofstream(obbFolder() / name) << "old";
    for (const std::string& name : others)
        std::ofstream(obbFolder() / name) << "keep";
    std::ofstream(folder / "data.dat") << "the player's settings";
    // The server answers 404, so the clean-up cannot depend on a new file having arrived.
    PreLoad_Manager* pre = makeLoader(server->url("/missing.obb"));
    runWhileDownloading(pre);
    expectFailed(pre, PreLoad_Manager::kHttpError);
    for (const std::string& name : older)
        EXPECT_FALSE(fs::exists(obbFolder() / name)) << name;
    for (const std::string& name : others)
        EXPECT_TRUE(fs::exists(obbFolder() / name)) << name;
    EXPECT_TRUE(fs::exists(folder / "data.dat"));
}

TEST_F(PreLoadTest, AnAddressItMayNotFetchFromFailsWithALogLine) {
    struct Case {
        std::string link;
        const char* logged;
    };
    // An empty link, plain http to another machine, and a scheme that is refused even on this
    // machine. The player sees the same line for all three; only the log tells the reason.
    for (const Case& c :
         {Case{"", "no expansion-file address is set"},
          Case{"http://192.0.2.1/main.obb", "only over https or from this machine"},
          Case{"ftp://127.0.0.1/main.obb", "only over https or from this machine"}}) {
        SCOPED_TRACE(c.link);
        // The last two cases expect the same message, so without clearing, the second's would
        // satisfy the third.
        Log::clearCaptured();
        loaded.clear();
        PreLoad_Manager* pre = makeLoader(c.link);
        runWhileDownloading(pre);
        expectFailed(pre, PreLoad_Manager::kNetworkError);
        EXPECT_NE(Log::captured().find(c.logged), std::string::npos) << c.logged;
    }
}

TEST_F(PreLoadTest, WithoutAPublishedHashNothingIsDownloaded) {
    // The link itself is good, so the absent record alone must stop the download.
    fs::remove(published);
    PreLoad_Manager* pre = makeLoader(server->url("/main.obb"));
    runWhileDownloading(pre);
    expectFailed(pre, PreLoad_Manager::kNetworkError);
}

// Writes an expansion file of `entries` in place and publishes its length and hash.
void placeExpansion(const fs::path& obb, const fs::path& published,
                    const BundleArchive::Entries& entries) {
    // The archive is written first because its length and hash are read back from the finished
    // file. The new record replaces the one from SetUp, which describes other bytes.
    fs::create_directories(obb.parent_path());
    ASSERT_TRUE(BundleArchive::write(obb.string(), entries));
    std::ofstream(published, std::ios::trunc)
        << "{\"length\": " << fs::file_size(obb) << ", \"sha256\": \""
        << FileDownload::sha256OfFile(obb.string()).value_or("") << "\"}";
}

TEST_F(PreLoadTest, ThePresentFilesBundlesAreUnpackedOnceAndRead) {
    const BundleArchive::Entries entries = {{"city", {1, 2, 3}}, {"menu", {4, 5}}};
    placeExpansion(obbPath(), published, entries);
    const fs::path unpacked = folder / PreLoad_Manager::kUnpackedFolder;
    // Each round is a new engine and loader over the same folder, like a restart of the
    // application.
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        Log::clearCaptured();
        PreLoad_Manager* pre = makeLoader("");
        engine->frame();
        EXPECT_EQ(pre->bundleRoot, unpacked.string());
        for (const auto& [name, bytes] : entries) {
            std::ifstream in(unpacked / "AssetBundles" / name, std::ios::binary);
            EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}), bytes);
        }
        // The second start finds them unpacked from this very file.
        EXPECT_EQ(Log::captured().find("unpacked 2 bundle(s)") != std::string::npos, start == 1);
    }
}

TEST_F(PreLoadTest, AnUncheckedOrUnsafeFileLeavesTheInstalledBundles) {
    const fs::path unpacked = folder / PreLoad_Manager::kUnpackedFolder;
    // Not the published file.
    placeExpansion(obbPath(), published, {{"city", {1, 2, 3}}});
    // The length is right and the hash has the right form, 64 hex digits, so only comparing the
    // hash can refuse the file.
    std::ofstream(published, std::ios::trunc)
        << "{\"length\": " << fs::file_size(obbPath()) << ", \"sha256\": \"" << std::string(64, 'a')
        << "\"}";
    PreLoad_Manager* pre = makeLoader("");
    engine->frame();
    // A refused file does not stop the start: the game loads, with an empty bundleRoot.
    EXPECT_EQ(loaded, std::vector<std::string>{"Persistent"});
    EXPECT_TRUE(pre->bundleRoot.empty());
    EXPECT_NE(Log::captured().find("not the published one"), std::string::npos);
    // An entry that would land outside the folder.
    placeExpansion(obbPath(), published, {{"../escaped", {1}}, {"city", {2}}});
    pre = makeLoader("");
    engine->frame();
    EXPECT_TRUE(pre->bundleRoot.empty());
    // "../escaped" would land here if joined to the unpacked folder, or one level lower if joined
    // to its AssetBundles folder, so both places are checked.
    EXPECT_FALSE(fs::exists(folder / "escaped"));
    EXPECT_FALSE(fs::exists(unpacked / "escaped"));
    // One bad name rejects the whole archive: "city" in it is not unpacked either.
    EXPECT_FALSE(fs::exists(unpacked));
}

// The download screen for a look by eye: TOBRIN_PRELOAD_SHOTS=<folder> writes
// preload-progress.png and preload-failed.png there.
TEST_F(PreLoadTest, Pictures) {
    const char* out = std::getenv("TOBRIN_PRELOAD_SHOTS");
    if (!out)
        GTEST_SKIP() << "set TOBRIN_PRELOAD_SHOTS to write the pictures";
    auto window = SdlWindow::open("Expansion file", 1280, 720);
    if (!window)
        GTEST_SKIP() << "no window";
    // A file of a real size, so that the line counts megabytes.
    good = fileBytes(size_t{48} << 20, 5);
    std::ofstream(published, std::ios::trunc)
        << "{\"length\": " << good.size() << ", \"sha256\": \"" << sha256Of(folder, good) << "\"}";
    // The server keeps its own copy of the bytes, so the new file needs a new server, and the link
    // below must be taken from that one.
    server = std::make_unique<ObbServer>(good);
    // In progress, then the same download left (the player switched to another application).
    PreLoad_Manager* pre = makeLoader(server->url("/half.obb"));
    engine->addSystem(window.get());
    for (int i = 0; i < 4000 && pre->progressSlider->value() < 0.5f; ++i) {
        engine->frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    window->requestScreenshot(std::string(out) + "/preload-progress.png");
    // The request is only noted; the picture is written while the next frame is drawn.
    engine->frame();
    EXPECT_TRUE(window->screenshotWritten());
    pre->OnApplicationFocus(false);
    // This frame lets the loader turn to its failure screen before the second picture is
    // requested.
    engine->frame();
    window->requestScreenshot(std::string(out) + "/preload-failed.png");
    engine->frame();
    EXPECT_TRUE(window->screenshotWritten());
    EXPECT_EQ(pre->state, PreLoad_Manager::State::Failed);
    // The window is a local and is destroyed when the test body ends, before TearDown destroys the
    // engine, so it has to be taken out here.
    engine->removeSystem(window.get());
}

}  // namespace
}  // namespace tobrin
