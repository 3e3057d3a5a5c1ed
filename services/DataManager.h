#pragma once
#include <deque>
#include <map>
#include <optional>

#include "core/AfterFrameOrder.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/io/FileWriter.h"
#include "services/DailyRewardData.h"
#include "services/LocalData.h"
#include "services/SocialData.h"
#include "services/UserData.h"

namespace tobrin {

// Keeps the live player records for the whole program: the template of a new player, this
// device's settings, and the signed-in player's game, social and daily reward records.
class DataManager : public platform::Component {
public:
    PLATFORM_COMPONENT(DataManager, platform::Component)

    enum class Device : int32_t { Unknown = 0, Editor = 1, Android = 2, IPhone = 3, Windows = 4 };

    static inline platform::Ref<DataManager> instance;

    std::string fileName = "data.dat";
    std::string offlineFileName = "offline.dat";

    UserData defaultData;
    LocalData localData;
    UserData firebaseGameData;
    SocialData firebaseSocialData;
    DailyRewardData firebaseDailyRewardData;
    bool forceTutorial = false;  // the next run plays the tutorial (set by the first sign-in)
    // Backend saves asked for during the frame; each is written at most once, at the end of it.
    bool saveGame = false;
    bool saveSocial = false;
    bool saveDaily = false;
    int gameSavesDone = 0;  // game-record saves carried out so far

    // Until the backend sync is built the game record is kept in offline.dat in every mode, a
    // backend address given or not; the sync sets this when the backend takes the record over.
    static inline bool backendKeepsGameRecord = false;
    // Set while a recording is checked (`tobrin verify`): the replayed run earns nothing, so
    // the player's files are read but never written.
    static inline bool readOnly = false;
    // The game record is read from and written to offline.dat.
    static bool OfflineRecord();
    // Largest save file read: a record is a few kilobytes.
    static constexpr size_t kMaxFileBytes = 1u << 20;

    // Game clock of the last game-record save; set when a record load completes or a game
    // save is issued, cleared when a load starts.
    float saveGameTime = 0;
    bool gottenData = false;
    bool isVip = false;  // account flags from the server lists
    bool isCheater = false;

    void Call_Firebase_Save_Game() { saveGame = true; }
    void Call_Firebase_Save_DailyReward() { saveDaily = true; }
    void Call_Firebase_Save_Social() { saveSocial = true; }

    // Routines the caller starts and waits for. The game record of account `id` into
    // `loadInto`, repaired; the signed-in account's social and daily reward records.
    platform::Routine Firebase_Load_Game(std::string id, UserData* loadInto);
    platform::Routine Call_Firebase_Load_Social();
    platform::Routine Call_Firebase_Load_DailyReward();
    // The saves asked for during the frame, last of all after-frame steps. In offline mode the
    // game record goes to the offline file, written off the frame (see SaveRequested); the
    // backend writes arrive with the backend sync.
    void lateUpdate() override;
    int lateUpdateOrder() const override;
    // Carries out a save asked for in the last frame and waits until every save is on disk.
    void onDestroy() override;

    void awake() override;
    void load(const nlohmann::json& data) override;

    // Writes the settings file and, in offline mode, the offline game record, before it
    // returns; a save of the same files still being written off the frame is finished or
    // dropped first, so the files always end with the newest record.
    void Local_Save();
    // Reads them; on a first start takes the quality level from the device class.
    void Local_Load();
    // Brings a loaded game record up to the current game: progress for every achievement,
    // the default avatar and skin. Returns whether the record changed enough to be saved.
    bool RepairGameRecord(UserData& loadInto) const;

    // The device kind: Windows for the desktop player (Linux included) unless a setting chose
    // another kind for testing the phone and development paths.
    static Device GetDevice();
    static void SetDevice(Device device);
    static bool ParseDevice(const std::string& name, Device& out);
    static const char* DeviceName(Device d);
    static void registerType();

    // Writes the after-frame saves off the main thread (tests pause it to queue saves).
    platform::FileWriter& fileWriter() { return writer_; }

private:
    // A save made by the after-frame step: its files' requests to the writer.
    struct PendingSave {
        std::vector<uint64_t> tickets;
        // Why offline.dat was not asked for (empty when already logged); a failed save.
        std::optional<std::string> offlineError;
    };
    void SaveRequested();
    // Hands the two files' bytes to the writer.
    void QueueLocalSave();
    // The bytes a record's file holds; nothing when they cannot be made (logged).
    static std::optional<std::vector<uint8_t>> fileBytes(const records::Json& json);
    // Logs the outcome of every background save whose files are all finished, oldest first.
    void ReportFinishedSaves();
    enum class Loaded { Missing, Read, Unreadable };
    std::string pathOf(const std::string& file) const;
    bool saveRecord(const records::Json& json, const std::string& file);
    template <class R>
    Loaded loadRecord(R& into, const std::string& file);
    // Keeps an unreadable file beside the new one; false when it could not be moved.
    bool keepAside(const std::string& file);
    // An unreadable offline file that could not be kept aside is never overwritten.
    bool offlineFileHeld_ = false;
    std::deque<PendingSave> pendingSaves_;
    std::map<uint64_t, platform::FileWriter::Result> finished_;  // by ticket, until reported
    // Last member: destroyed first, so it finishes its writes while the rest still stands.
    platform::FileWriter writer_;
};

}  // namespace tobrin
