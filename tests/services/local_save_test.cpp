/*
 * Checks how the game's settings and its offline game record get to disk and back, through the
 * real DataManager and its cipher. A test usually prepares data.dat or offline.dat in a fresh
 * folder, calls startDataManager, which reads them as the object wakes, changes the live records,
 * saves, and starts again to see what survived. Saves take two routes: Local_Save writes before it
 * returns, while Call_Firebase_Save_Game leaves the writing to a background writer and the result
 * is told at a later frame end. Much of the rest is about damage: unreadable files, failed writes,
 * a killed process and odd file types must not cost the player a good record.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "boot/AssetBundle_Manager.h"
#include "economy/AchievementsManager.h"
#include "level/WeeklySeedSetting.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/io/Files.h"
#include "platform/io/Paths.h"
#include "player/PlayerController.h"
#include "services/DataManager.h"
#include "services/FirebaseManager.h"
#include "services/Rijndael.h"
#include "services/SaveFileSettings.h"
#include "tests/support/TestFolder.h"

using namespace tobrin;
using platform::GameObject;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, so the comparisons below fail on a missing
// file instead of throwing.
std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> readBytes(const fs::path& p) {
    std::string s = readText(p);
    return {s.begin(), s.end()};
}

// Replaces whatever the file held, which is how the tests plant damaged files.
void writeBytes(const fs::path& p, const std::vector<uint8_t>& b) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Two digits for each byte, so '0' (0x30) becomes "30", the form the openssl command wants for key
// and IV. The loop variable is unsigned because a negative char would index outside the digits.
std::string hex(const std::string& s) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s)
        out += {digits[c >> 4], digits[c & 15]};
    return out;
}

const fs::path kData = TOBRIN_TEST_DATA;

// Files of this process cannot grow beyond `bytes` while it lives (writes fail with EFBIG).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // By default this signal ends the process when a file would pass the limit. Ignored, it
        // leaves a failing write that the code under test can report.
        previous_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = saved_;
        // Just the soft limit is lowered; the hard one stays, so the destructor may raise it again
        // without special rights. The limit holds for the whole process, the writer's thread
        // included.
        lower.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lower);
    }
    // The limit is lifted before the signal gets its old handling back, so no write can meet the
    // limit with the deadly default in force.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    sighandler_t previous_ = SIG_DFL;
};

// A data folder of its own, the managers the save files lean on, and a way to start the
// data manager as the game does (its creation reads the files).
class LocalSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Log::setQuiet(true);
        platform::Log::setCapture(true);
        platform::Log::clearCaptured();
        folder = tobrin::freshTestFolder("tobrin-save");
        // Set before the managers are created, since they look for their files in this folder.
        platform::Paths::setDataFolder(folder.string());
        engine = std::make_unique<platform::Engine>();
        engine->scenes().createScene("Persistent");
        firebase = GameObject::create("FirebaseManager")->addComponent<FirebaseManager>();
        bundles = GameObject::create("Asset Bundle Manager")->addComponent<AssetBundle_Manager>();
        DataManager::SetDevice(DataManager::Device::Android);
        bundles->memoryOverrideMegabytes = 2100;  // an Android phone of quality class 2
        auto* ach = GameObject::create("AchievementsManager")->addComponent<AchievementsManager>();
        // The length matters: a repaired game record gets one achievement value for each entry,
        // three here.
        ach->achievementsList = {{"Runner"}, {"One Of Us"}, {"Collector"}};
    }
    void TearDown() override {
        // Device and backendKeepsGameRecord are static, so a test's choice would reach the next
        // test if it were not put back.
        DataManager::SetDevice(DataManager::Device::Windows);
        DataManager::backendKeepsGameRecord = false;
        // A data manager that ends still writes the saves it owes, so the engine must go before
        // the folder is removed.
        engine.reset();
        platform::Log::setCapture(false);
        platform::Log::clearCaptured();
        fs::remove_all(folder);
    }
    DataManager* startDataManager(const std::function<void(DataManager&)>& before = {}) {
        // The old data manager is destroyed first and the frame lets that take effect, so its last
        // saves are on disk before the new one reads. Pointers to the old one are dead after this
        // call.
        if (DataManager::instance)
            GameObject::destroy(DataManager::instance->gameObject());
        engine->frame();
        GameObject* go = GameObject::create("DataManager");
        go->setActive(false);
        auto* dm = go->addComponent<DataManager>();
        dm->defaultData.activeIcon = "Avatar_Tobrin";
        // Runs while the object is still inactive, the last moment to set something, such as a
        // file name, that the first read depends on.
        if (before)
            before(*dm);
        go->setActive(true);  // wakes: the files are read here
        return dm;
    }
    bool logged(const std::string& text) const {
        return platform::Log::captured().find(text) != std::string::npos;
    }
    fs::path settings() const { return folder / "data.dat"; }
    // The files kept aside as "<name>.bad-<time>".
    std::vector<fs::path> keptAside(const std::string& name) const {
        std::vector<fs::path> out;
        // With 0 as the start position, rfind can match just the beginning of the name, so
        // "offline.dat" itself and temporary files are not counted.
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().filename().string().rfind(name + ".bad-", 0) == 0)
                out.push_back(e.path());
        return out;
    }
    fs::path offline() const { return folder / "offline.dat"; }
    // The game record offline.dat holds now, read without a data manager.
    int32_t coinsOnDisk() const {
        UserData r;
        // Decrypt gives an empty string on failure, which does not parse, so a missing or damaged
        // file is reported here and not passed off as 0 coins.
        EXPECT_TRUE(records::parse(r, Rijndael::Decrypt(readBytes(offline()), savefile::kKey)));
        return r.totalCoins;
    }
    int timesLogged(const std::string& text) const {
        const std::string& log = platform::Log::captured();
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }
    // A game save asked for during a frame, as a run's end or an achievement asks for it.
    void saveInAFrame(DataManager* dm, int32_t coins) {
        // The request is carried out at the end of the frame. After this helper the save is with
        // the writer, but not necessarily on disk.
        dm->firebaseGameData.totalCoins = coins;
        dm->Call_Firebase_Save_Game();
        engine->frame();
    }

    fs::path folder;
    std::unique_ptr<platform::Engine> engine;
    FirebaseManager* firebase = nullptr;
    AssetBundle_Manager* bundles = nullptr;
};

}  // namespace

TEST(Rijndael, MatchesTheStandardAesCbcFormat) {
    // 32 characters make the 256-bit key and 16 the one-block IV that AES-256-CBC takes; ascii()
    // turns each character into one byte.
    const std::string key = "0123456789abcdef0123456789abcdef", iv = "fedcba9876543210";
    const std::string plain = readText(kData / "local_settings.json");
    const std::vector<uint8_t> golden = readBytes(kData / "local_settings.golden.dat");
    // The golden file was made by `openssl enc -aes-256-cbc`: ours must equal it byte for byte.
    EXPECT_EQ(Rijndael::EncryptStringToBytes(plain, Rijndael::ascii(key), Rijndael::ascii(iv)),
              golden);
    EXPECT_EQ(Rijndael::DecryptStringFromBytes(golden, Rijndael::ascii(key), Rijndael::ascii(iv)),
              plain);

    // And the command line reads what we write.
    const fs::path out =
        fs::temp_directory_path() / ("tobrin-cipher-" + std::to_string(::getpid()));
    writeBytes(out,
               Rijndael::EncryptStringToBytes(plain, Rijndael::ascii(key), Rijndael::ascii(iv)));
    // The key and the IV go in as hex, so openssl uses them directly and derives nothing from a
    // password.
    const std::string cmd = "openssl enc -d -aes-256-cbc -K " + hex(key) + " -iv " + hex(iv) +
                            " -in " + out.string() + " -out " + out.string() + ".txt 2>/dev/null";
    // A failing command counts as a missing openssl. The comparison with the golden file has been
    // made by then, so a skip loses just the second half of the test.
    if (std::system(cmd.c_str()) != 0) {
        fs::remove(out);
        GTEST_SKIP() << "the openssl command line is not available";
    }
    EXPECT_EQ(readText(out.string() + ".txt"), plain);
    fs::remove(out);
    fs::remove(out.string() + ".txt");
}

TEST(Rijndael, ArgumentErrorsAndFailuresAreLoggedNotThrown) {
    const auto k = Rijndael::ascii("0123456789abcdef0123456789abcdef"),
               iv = Rijndael::ascii("fedcba9876543210");
    struct Case {
        std::function<void()> call;
        const char* parameter;
    };
    // The two functions that take a key and an IV do throw on an empty argument, and the message
    // must name the parameter in quotes. Encrypt and Decrypt, further down, are the layer that
    // turns such errors into log lines.
    for (const Case& c : std::vector<Case>{
             {[&] { Rijndael::EncryptStringToBytes("", k, iv); }, "plainText"},
             {[&] { Rijndael::EncryptStringToBytes("x", {}, iv); }, "Key"},
             {[&] { Rijndael::EncryptStringToBytes("x", k, {}); }, "IV"},
             {[&] { Rijndael::DecryptStringFromBytes({}, k, iv); }, "cipherText"},
         }) {
        try {
            c.call();
            ADD_FAILURE() << "no argument error for " << c.parameter;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("'") + c.parameter + "'"),
                      std::string::npos)
                << e.what();
        }
    }
    platform::Log::setQuiet(true);
    platform::Log::setCapture(true);
    platform::Log::clearCaptured();
    // A failed Encrypt returns an empty optional and a failed Decrypt an empty string. Three bytes
    // cannot be a ciphertext, whose length is a multiple of the 16-byte block.
    EXPECT_FALSE(Rijndael::Encrypt("", savefile::kKey));
    EXPECT_EQ(Rijndael::Decrypt({1, 2, 3}, savefile::kKey), "");
    EXPECT_NE(platform::Log::captured().find(
                  "[error] Error: Value cannot be null or empty. (Parameter 'plainText')"),
              std::string::npos);
    EXPECT_NE(platform::Log::captured().find("[error] Error: the ciphertext length"),
              std::string::npos);
    platform::Log::setCapture(false);
    // A leading byte-order mark is skipped on read.
    auto withBom = Rijndael::EncryptStringToBytes("\xEF\xBB\xBF{\"a\":1}", k, iv);
    // The three bytes EF BB BF are enciphered along with the text and must be gone after
    // deciphering, as a JSON parser would otherwise meet them first.
    EXPECT_EQ(Rijndael::DecryptStringFromBytes(withBom, k, iv), "{\"a\":1}");
}

TEST_F(LocalSaveTest, FirstStartTakesQualityFromTheDeviceClassAndWritesNothingYet) {
    DataManager::backendKeepsGameRecord = true;  // the record is not kept in offline.dat
    DataManager* dm = startDataManager();
    // SetUp's 2100 megabytes make this an Android phone of class 2, and without a settings file
    // that class becomes the quality.
    EXPECT_EQ(dm->localData.qualitySettings, 2);
    EXPECT_TRUE(logged("LOCAL PATH DOES NOT EXIST"));
    EXPECT_TRUE(logged("Device recognized *Android*"));
    // Choosing a quality is no reason to save: the file first appears with the first real save.
    EXPECT_FALSE(fs::exists(settings()));
    EXPECT_FALSE(fs::exists(offline()));
}

TEST_F(LocalSaveTest, SettingsSurviveARestartAndFilesAreOwnerOnly) {
    DataManager* dm = startDataManager();
    dm->localData.language = "Español";
    dm->localData.musicOn = false;
    dm->localData.controlsSide = 1;
    dm->localData.userEmail = "A@B.COM";
    dm->Local_Save();
    EXPECT_TRUE(logged("LOCAL SAVE SUCCSESFUL"));
    // The whole record is compared as JSON text, so a setting added later is covered without a
    // change here.
    const std::string saved = dm->localData.toJson().dump();
    // Read and write for the owner and nothing for group or others, mode 0600, whatever the umask
    // of the test run.
    EXPECT_EQ(fs::status(settings()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(readText(settings()).find("A@B.COM"), std::string::npos) << "the file is enciphered";

    // A device this small would be given another quality. The second start must take the saved one
    // and not look at the device again.
    bundles->memoryOverrideMegabytes = 500;
    DataManager* again = startDataManager();
    EXPECT_EQ(again->localData.toJson().dump(), saved);
    EXPECT_TRUE(logged("LOCAL LOAD SUCCSESFUL"));
}

TEST_F(LocalSaveTest, OfflineModeWithoutAFileStartsFromTheRepairedDefaultRecordAndWritesIt) {
    firebase->offlineMode = true;
    DataManager* dm = startDataManager();
    EXPECT_TRUE(fs::exists(offline())) << "offline.dat exists right after the load";
    // The repair fits the default record to this game: a zero for each of the three achievements,
    // and the active icon added to the icons owned.
    EXPECT_EQ(dm->firebaseGameData.achievements, (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(dm->firebaseGameData.activeIcon, "Avatar_Tobrin");
    EXPECT_EQ(dm->firebaseGameData.iconList, (std::vector<std::string>{"Avatar_Tobrin"}));
    EXPECT_EQ(dm->firebaseGameData.skinList, (std::vector<std::string>{"Tobrin"}));

    dm->firebaseGameData.totalCoins = 1234;
    // 2048.75 has an exact float value, so the comparison after the trip through JSON can be an
    // exact one.
    dm->firebaseGameData.totalDistance = 2048.75f;
    dm->Local_Save();
    DataManager* again = startDataManager();
    EXPECT_EQ(again->firebaseGameData.totalCoins, 1234);
    EXPECT_EQ(again->firebaseGameData.totalDistance, 2048.75f);
}

TEST_F(LocalSaveTest, OnlineModeNeverWritesTheOfflineFile) {
    DataManager::backendKeepsGameRecord = true;
    DataManager* dm = startDataManager();
    // A changed record is what would tempt the save to write offline.dat; the settings, in
    // contrast, are still written.
    dm->firebaseGameData.totalCoins = 5;
    dm->Local_Save();
    EXPECT_TRUE(fs::exists(settings()));
    EXPECT_FALSE(fs::exists(offline()));
}

TEST_F(LocalSaveTest, BadSettingsFilesKeepTheDefaultsAndAreReplacedByTheNextSave) {
    const auto key = Rijndael::ascii(savefile::kKey), iv = Rijndael::ascii(savefile::kIv);
    auto cipherOf = [&](const std::string& text) {
        return Rijndael::EncryptStringToBytes(text, key, iv);
    };
    // The source of the truncated case: five bytes fewer no longer make whole cipher blocks.
    const std::vector<uint8_t> valid = cipherOf(R"({"musicOn":false,"qualitySettings":1})");
    // A fixed seed, so each run tests the same noise.
    platform::Random random(99);
    // 96 bytes are six whole blocks, so the noise passes the length check and has to be turned
    // down at a later step.
    std::vector<uint8_t> noise(96);
    for (auto& b : noise)
        b = static_cast<uint8_t>(random.range(0, 256));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const std::vector<Case> cases{
        {"wrong key",
         Rijndael::EncryptStringToBytes(R"({"musicOn":false})",
                                        Rijndael::ascii("ffffffffffffffffffffffffffffffff"), iv)},
        {"truncated", std::vector<uint8_t>(valid.begin(), valid.end() - 5)},
        {"random bytes", noise},
        {"empty file", {}},
        {"cipher of text that is not JSON", cipherOf("hello, zombies")},
        {"JSON that is not an object", cipherOf("[true, 3]")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(settings(), c.bytes);
        // Cleared after the file is planted and before the start, so the error must come from
        // reading this very file.
        platform::Log::clearCaptured();
        DataManager* dm = startDataManager();
        EXPECT_EQ(dm->localData.toJson(), LocalData().toJson());
        EXPECT_TRUE(logged("[error]"));
        EXPECT_FALSE(logged("LOCAL LOAD SUCCSESFUL"));
        // The second half of each case: one bad file must not stop later saves from working.
        dm->localData.sfxOn = false;
        dm->Local_Save();
        DataManager* again = startDataManager();
        EXPECT_FALSE(again->localData.sfxOn) << "the next save replaced the bad file";
    }
    // JSON with wrong types: the readable keys are taken, the others keep their defaults.
    writeBytes(settings(),
               cipherOf(R"({"musicOn":"yes","qualitySettings":"high","language":"English"})"));
    DataManager* dm = startDataManager();
    // Unlike a file that does not parse, this one is taken key by key. The text "yes" is no
    // boolean, so musicOn stays true, and "high" is no number, so the quality stays 0.
    EXPECT_TRUE(dm->localData.musicOn);
    EXPECT_EQ(dm->localData.qualitySettings, 0);
    EXPECT_EQ(dm->localData.language, "English");
}

TEST_F(LocalSaveTest, ABadOfflineFileKeepsTheRecordInMemory) {
    firebase->offlineMode = true;
    // Three bytes, too short for one cipher block, so deciphering fails before any JSON is looked
    // at.
    writeBytes(offline(), {9, 9, 9});
    DataManager* dm = startDataManager();
    EXPECT_TRUE(logged("LOCAL LOAD ERROR"));
    EXPECT_EQ(dm->firebaseGameData.totalCoins, 0);
}

TEST_F(LocalSaveTest, AFileDeletedWhileRunningIsWrittenAgain) {
    DataManager* dm = startDataManager();
    dm->Local_Save();
    // Removed behind the data manager's back: the next save must create the file and not count on
    // one being there.
    fs::remove(settings());
    dm->localData.voicesOn = false;
    dm->Local_Save();
    EXPECT_TRUE(fs::exists(settings()));
    EXPECT_FALSE(startDataManager()->localData.voicesOn);
}

TEST_F(LocalSaveTest, AFailedWriteLeavesThePreviousFileUntouched) {
    DataManager* dm = startDataManager();
    dm->localData.language = "English";
    dm->Local_Save();
    const std::string before = readText(settings());
    dm->localData.language = "Français";
    platform::Log::clearCaptured();
    {
        // A disk that takes no more bytes, even for a privileged user.
        FileSizeLimit full(8);
        // Eight bytes are less than one cipher block, so neither file can be written in full. New
        // bytes go to a temporary file first, which is why the old data.dat can stay whole.
        dm->Local_Save();
    }
    EXPECT_TRUE(logged("[error] LOCAL SAVE ERROR"));
    EXPECT_FALSE(logged("LOCAL SAVE SUCCSESFUL"));
    EXPECT_EQ(readText(settings()), before);
    EXPECT_EQ(dm->localData.language, "Français") << "the live record is unchanged";
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2)
        << "no temporary file is left beside data.dat and offline.dat";
    // The limit is lifted by now. The failed save must leave nothing behind that blocks this one,
    // and the language kept in memory goes out with it.
    dm->Local_Save();
    EXPECT_EQ(startDataManager()->localData.language, "Français");
}

TEST_F(LocalSaveTest, KillingTheGameDuringSavesNeverLeavesAMissingOrUnreadableFile) {
    DataManager* dm = startDataManager();
    dm->Local_Save();
    platform::Random random(2026);
    for (int round = 0; round < 12; ++round) {
        // The child inherits the live data manager but just the thread that called fork. That is
        // enough, as Local_Save does its writing on the calling thread.
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i) {
                // Both values change with each save and the text length runs from 0 to 49, so the
                // file changes in size as well and a mix of two saves would not decipher to a
                // readable record.
                dm->localData.qualitySettings = i % 4;
                dm->localData.language = std::string(static_cast<size_t>(i % 50), 'x');
                dm->Local_Save();
            }
        }
        // Between 0.2 and 15 milliseconds, to hit different moments of a save. The child is killed
        // and reaped before the file is looked at, so nothing is writing any more.
        std::this_thread::sleep_for(std::chrono::microseconds(random.range(200, 15000)));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ASSERT_TRUE(fs::exists(settings())) << "round " << round;
        // A half-written file would give an empty or broken text here and fail to parse.
        const std::string text = Rijndael::Decrypt(readBytes(settings()), savefile::kKey);
        LocalData back;
        ASSERT_TRUE(records::parse(back, text)) << "round " << round;
    }
}

// A settings or offline file nested 150,000 arrays deep once overflowed the stack while the
// record was copied, at every start until the file was deleted.
TEST_F(LocalSaveTest, ADeeplyNestedFileIsRefusedAndKeptAside) {
    const std::string deep = std::string(150000, '[') + std::string(150000, ']');
    const auto key = Rijndael::ascii(savefile::kKey), iv = Rijndael::ascii(savefile::kIv);
    // One text serves as both files: it has a readable language and, under totalCoins, the nesting
    // that goes far beyond the limit of 64.
    const std::vector<uint8_t> nested = Rijndael::EncryptStringToBytes(
        R"({"language":"English","totalCoins":)" + deep + "}", key, iv);
    firebase->offlineMode = true;
    for (const fs::path& file : {settings(), offline()}) {
        SCOPED_TRACE(file.filename().string());
        // Emptied between the two rounds, so that just one of the files is damaged and the count
        // of kept copies starts at zero.
        fs::remove_all(folder);
        fs::create_directories(folder);
        writeBytes(file, nested);
        platform::Log::clearCaptured();
        DataManager* dm = startDataManager();
        EXPECT_TRUE(logged("holds no readable record: JSON nested deeper than 64"));
        // The language itself was readable, but too deep a nesting refuses the whole file, unlike
        // a single value of the wrong type.
        EXPECT_EQ(dm->localData.language, "");
        EXPECT_EQ(dm->firebaseGameData.totalCoins, 0);
        const auto kept = keptAside(file.filename().string());
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(readBytes(kept[0]), nested) << "the damaged file is kept as it was";
        // The next start finds a readable file again.
        dm->localData.language = "English";
        // With the damaged file moved away its name is free, and this save puts a readable one
        // there.
        dm->Local_Save();
        platform::Log::clearCaptured();
        EXPECT_EQ(startDataManager()->localData.language, "English");
        EXPECT_FALSE(logged("[error]"));
    }
}

// Text that is not UTF-8 (a typed name, bytes from a damaged source) once made the save throw.
TEST_F(LocalSaveTest, TextThatIsNotUtf8IsSavedWithReplacementCharacters) {
    firebase->offlineMode = true;
    DataManager* dm = startDataManager();
    // U+FFFD, the Unicode replacement character, as its three UTF-8 bytes.
    const std::string replacement = "\xEF\xBF\xBD";
    struct Case {
        const char* what;
        std::string text;
        std::string readBack;
    };
    // In these cases each byte that cannot be read becomes one replacement: two stray bytes give
    // two, the surrogate's three give three. The first literal is split because the letter B is a
    // hex digit and would be read as part of the escape before it.
    for (const Case& c : std::vector<Case>{
             {"stray continuation bytes",
              "A\x80\xBF"
              "B",
              "A" + replacement + replacement + "B"},
             {"cut-off sequence at the end", "Zo\xC3", "Zo" + replacement},
             {"overlong encoding", "\xC0\xAF", replacement + replacement},
             {"encoded surrogate", "x\xED\xA0\x80", "x" + replacement + replacement + replacement},
         }) {
        SCOPED_TRACE(c.what);
        dm->localData.userEmail = c.text;
        dm->firebaseGameData.username = c.text;
        platform::Log::clearCaptured();
        EXPECT_NO_THROW(dm->Local_Save());
        EXPECT_TRUE(logged("LOCAL SAVE SUCCSESFUL"));
        DataManager* again = startDataManager();
        EXPECT_EQ(again->localData.userEmail, c.readBack);
        EXPECT_EQ(again->firebaseGameData.username, c.readBack);
        // The restart destroyed the old data manager, so the next round must go on with the new
        // one.
        dm = again;
    }
}

// A damaged offline.dat was silently replaced by an empty record at the next save.
TEST_F(LocalSaveTest, ADamagedOfflineFileIsKeptBesideTheNewOne) {
    firebase->offlineMode = true;
    const std::vector<uint8_t> damaged = readBytes(kData / "offline_damaged.dat");
    writeBytes(offline(), damaged);
    DataManager* dm = startDataManager();
    EXPECT_TRUE(logged("[error] LOCAL LOAD ERROR"));
    const auto kept = keptAside("offline.dat");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(logged("the unreadable offline.dat is kept as " + kept[0].string()));
    dm->firebaseGameData.totalCoins = 3;
    dm->Local_Save();
    EXPECT_EQ(readBytes(kept[0]), damaged) << "the save did not touch the kept file";
    EXPECT_EQ(startDataManager()->firebaseGameData.totalCoins, 3);
    // This start read a good file, so it set nothing aside; the earlier copy is still the single
    // one.
    EXPECT_EQ(keptAside("offline.dat").size(), 1u);
}

TEST_F(LocalSaveTest, AnUnreadableOfflineFileThatCannotBeKeptAsideIsNeverReplaced) {
    // Set before the start, because it is the offline record that is to be read.
    firebase->offlineMode = true;
    // A name so long that no longer name for the kept copy is allowed.
    const std::string name = std::string(240, 'o') + ".dat";
    const std::vector<uint8_t> damaged = readBytes(kData / "offline_damaged.dat");
    writeBytes(folder / name, damaged);
    // The name has 244 characters. The ending ".bad-" and a time would push it past the 255 that
    // common file systems allow, so moving the file aside fails. It is set before waking, since
    // that is when the file is read.
    DataManager* dm = startDataManager([&](DataManager& d) { d.offlineFileName = name; });
    EXPECT_TRUE(logged("LOCAL LOAD ERROR"));
    platform::Log::clearCaptured();
    dm->firebaseGameData.totalCoins = 3;
    dm->Local_Save();
    // The save as a whole reports an error because the record was not written, yet the settings
    // beside it do get through.
    EXPECT_TRUE(logged("[error] LOCAL SAVE ERROR"));
    EXPECT_EQ(readBytes(folder / name), damaged);
    EXPECT_TRUE(fs::exists(settings())) << "the settings are still saved";
    // Nor by an after-frame save.
    platform::Log::clearCaptured();
    dm->firebaseGameData.totalCoins = 4;
    dm->Call_Firebase_Save_Game();
    engine->frame();
    // The first frame hands the save to the writer, waitAll lets the writer finish, and the second
    // frame brings the result into the log.
    dm->fileWriter().waitAll();
    engine->frame();
    EXPECT_TRUE(logged("[error] " + name + " could not be read nor kept aside"));
    EXPECT_TRUE(logged("[error] LOCAL SAVE ERROR"));
    EXPECT_EQ(readBytes(folder / name), damaged);
}

// A save file that is a link to a device, a pipe or a huge file once hung the start.
TEST_F(LocalSaveTest, FilesThatAreNoSmallRegularFilesAreRefusedAtOnce) {
    firebase->offlineMode = true;
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
    };
    for (const Case& c : std::vector<Case>{
             {"link to a device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
             {"named pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
             {"huge file",
              [](const fs::path& p) {
                  std::ofstream(p).put('x');
                  fs::resize_file(p, 3ull << 30);  // sparse: takes no disk space
              }},
             {"folder", [](const fs::path& p) { fs::create_directory(p); }},
         }) {
        for (const fs::path& file : {settings(), offline()}) {
            SCOPED_TRACE(std::string(c.what) + " as " + file.filename().string());
            // remove_all deletes a symbolic link itself and does not follow it, so the device
            // behind it is left alone.
            fs::remove_all(folder);
            fs::create_directories(folder);
            c.make(file);
            platform::Log::clearCaptured();
            DataManager* dm = startDataManager();
            EXPECT_TRUE(logged("[error]"));
            // Setting aside works by name, whatever the thing is, so a link, a pipe and a folder
            // are moved out of the way like a damaged file.
            EXPECT_EQ(keptAside(file.filename().string()).size(), 1u);
            dm->localData.language = "English";
            dm->firebaseGameData.totalCoins = 9;
            // The name must be free for a regular file again, and both records have to come back
            // from it at the next start.
            dm->Local_Save();
            DataManager* again = startDataManager();
            EXPECT_EQ(again->localData.language, "English");
            EXPECT_EQ(again->firebaseGameData.totalCoins, 9);
        }
    }
}

TEST_F(LocalSaveTest, TheWeeklySeedSettingIsReadOnlyFromASmallRegularFile) {
    const fs::path file = folder / WeeklySeedSetting::kFileName;
    std::ofstream(file) << R"({"weeklyRunSeed": 4242})";
    // The number in the JSON comes back as text. For the link and the pipe below the answer is an
    // empty optional, as if no seed were set.
    EXPECT_EQ(WeeklySeedSetting::Read(), "4242");
    fs::remove(file);
    fs::create_symlink("/dev/zero", file);
    EXPECT_EQ(WeeklySeedSetting::Read(), std::nullopt);
    fs::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    EXPECT_EQ(WeeklySeedSetting::Read(), std::nullopt);
}

TEST_F(LocalSaveTest, ChosenControlsAreSavedAndReadAtTheNextStart) {
    DataManager* dm = startDataManager();
    GameObject* runnerObject = GameObject::create("Runner");
    // Kept inactive so that the controller does not wake: the test needs its two setters and not a
    // running player.
    runnerObject->setActive(false);
    auto* runner = runnerObject->addComponent<PlayerController>();
    // No save is asked for in this test. The setters themselves must see to it that the choice
    // reaches data.dat before the next start.
    runner->ControlsTypeModify(1);
    runner->ControlsSideModify(1);
    EXPECT_EQ(dm->localData.controlsType, 1);
    DataManager* again = startDataManager();
    EXPECT_EQ(again->localData.controlsType, 1);
    EXPECT_EQ(again->localData.controlsSide, 1);
}

// Each after-frame save once wrote and flushed both files inside the frame (1-3 ms).
TEST_F(LocalSaveTest, AfterFrameSavesAreWrittenOffTheFrameAndTheNewestRecordWins) {
    firebase->offlineMode = true;
    DataManager* dm = startDataManager();
    // Holds the writer back, so the test can look at the disk while both saves are still waiting.
    dm->fileWriter().pause();
    platform::Log::clearCaptured();
    saveInAFrame(dm, 1);
    saveInAFrame(dm, 2);
    // The 0 is the default record that the start wrote, so the file exists and is simply old.
    EXPECT_EQ(coinsOnDisk(), 0) << "the frames did not wait for the disk";
    // Lets the paused writer work off what is waiting and returns when it is done.
    dm->fileWriter().waitAll();
    EXPECT_EQ(coinsOnDisk(), 2);
    EXPECT_EQ(timesLogged("LOCAL SAVE SUCCSESFUL"), 0) << "told on the main thread, at a frame end";
    engine->frame();
    EXPECT_EQ(timesLogged("LOCAL SAVE SUCCSESFUL"), 1) << "the first save's bytes were replaced";
    // Both requests count as done although one write served them: the record with 2 coins replaced
    // the waiting one with 1.
    EXPECT_EQ(dm->gameSavesDone, 2);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
}

TEST_F(LocalSaveTest, AFailedAfterFrameSaveIsToldAtTheNextFrameEndAndLeavesThePreviousFiles) {
    firebase->offlineMode = true;
    DataManager* dm = startDataManager();
    dm->firebaseGameData.totalCoins = 5;
    dm->Local_Save();
    const std::string settingsBefore = readText(settings()), recordBefore = readText(offline());
    platform::Log::clearCaptured();
    {
        FileSizeLimit full(8);
        saveInAFrame(dm, 6);
        // The wait belongs inside the block: the write happens on the writer's thread, and the
        // limit has to be in force until it has tried.
        dm->fileWriter().waitAll();
    }
    // The failure is known by now but not told; the frame that follows tells it once for the whole
    // save.
    EXPECT_FALSE(logged("LOCAL SAVE"));
    engine->frame();
    EXPECT_EQ(timesLogged("[error] LOCAL SAVE ERROR"), 1);
    // The error names the temporary file beside offline.dat, so the write failed before the real
    // file was touched.
    EXPECT_TRUE(logged("[error] cannot write " + offline().string() + ".tmp-"));
    EXPECT_FALSE(logged("LOCAL SAVE SUCCSESFUL"));
    EXPECT_EQ(readText(settings()), settingsBefore);
    EXPECT_EQ(readText(offline()), recordBefore);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2)
        << "no temporary file is left";
}

// The end of a run in the program's last frame, and the saves still on their way to the disk.
TEST_F(LocalSaveTest, EverySaveAskedForIsOnDiskWhenTheDataManagerEnds) {
    firebase->offlineMode = true;
    DataManager* dm = startDataManager();
    dm->fileWriter().pause();
    // Two kinds of unfinished save are set up: the one with 7 coins waits in the paused writer,
    // and the one with 8 has been asked for but not handed over, as no frame has ended since.
    saveInAFrame(dm, 7);
    dm->firebaseGameData.totalCoins = 8;
    dm->Call_Firebase_Save_Game();  // after the frame's saves
    platform::Log::clearCaptured();
    // The restart destroys the old data manager, which has to write out both in order; the new one
    // then reads the newest, 8.
    EXPECT_EQ(startDataManager()->firebaseGameData.totalCoins, 8);
    EXPECT_TRUE(logged("LOCAL SAVE SUCCSESFUL"));
}

// A settings change saves at once; an after-frame save still waiting must not overwrite it.
TEST_F(LocalSaveTest, ADirectSaveAfterAPendingOneLeavesTheNewerRecord) {
    firebase->offlineMode = true;
    DataManager* dm = startDataManager();
    dm->fileWriter().pause();
    saveInAFrame(dm, 1);
    dm->firebaseGameData.totalCoins = 2;
    dm->localData.musicOn = false;
    // Writes at once although the writer is paused, so the record with 2 coins reaches the disk
    // before the older one with 1.
    dm->Local_Save();
    EXPECT_EQ(coinsOnDisk(), 2);
    // Here the waiting save gets its chance. It must be dropped, or it would put 1 coin and the
    // old music setting back.
    dm->fileWriter().waitAll();
    engine->frame();
    EXPECT_EQ(coinsOnDisk(), 2);
    DataManager* again = startDataManager();
    EXPECT_EQ(again->firebaseGameData.totalCoins, 2);
    EXPECT_FALSE(again->localData.musicOn);
}

// The writer's thread encodes the after-frame saves: the files must hold the very bytes the
// frame used to make, which a direct save still makes.
TEST_F(LocalSaveTest, AnAfterFrameSaveWritesTheBytesADirectSaveWrites) {
    firebase->offlineMode = true;
    DataManager* dm = startDataManager();
    UserData& r = dm->firebaseGameData;
    // The stray byte at the end makes both routes go through the replacement of bad text, a place
    // where their bytes could differ.
    r.username = "Ren\xc3\xa9 \xff";  // not UTF-8 at the end: written as a replacement
    r.totalDistance = 1234.5f;
    r.skinList = {"Tobrin", "Zed"};
    r.achievements = {1, 0, 35};
    r.totalCoins = 42;
    dm->localData.language = "German";
    dm->localData.musicOn = false;
    dm->Local_Save();
    dm->fileWriter().waitAll();
    const std::vector<uint8_t> directSettings = readBytes(settings());
    const std::vector<uint8_t> directRecord = readBytes(offline());
    ASSERT_FALSE(directRecord.empty());
    // Both files are deleted so that what is read below can only come from the after-frame save.
    fs::remove(settings());
    fs::remove(offline());

    // Sets the same 42 coins again, so the record is unchanged and any difference in the files
    // would come from the route.
    saveInAFrame(dm, 42);
    dm->fileWriter().waitAll();
    EXPECT_EQ(readBytes(settings()), directSettings);
    EXPECT_EQ(readBytes(offline()), directRecord);
    // A third reckoning straight from the record: compact JSON with bad bytes replaced, then
    // enciphered. Equal text under the same key gives equal bytes here, which is what makes a
    // comparison byte by byte possible.
    const auto expected = Rijndael::Encrypt(
        r.toJson().dump(-1, ' ', false, records::Json::error_handler_t::replace), savefile::kKey);
    ASSERT_TRUE(expected);
    EXPECT_EQ(readBytes(offline()), *expected);
}
