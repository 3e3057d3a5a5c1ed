#pragma once
#include <array>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/AfterFrameOrder.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/io/FileWriter.h"
#include "platform/net/RestClient.h"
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

    // The backend keeps the game record: set by the sign-in once an account is signed in. Until
    // then (and always in offline mode or without a backend) the record is kept in offline.dat.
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

    // What the player is shown when the signed-in record could not be loaded (a text key); the
    // sign-in offers to try again, and no game save replaces the stored record meanwhile.
    static constexpr const char* kLoadErrorKey = "login_load_error";
    // A failed save is sent again after this wait, doubled at each failure up to the longest.
    static constexpr double kFirstRetrySeconds = 1;
    static constexpr double kLongestRetrySeconds = 60;
    // Longest wait for the account query and for each record read.
    double loadTimeoutSeconds = 10;
    // Conflicting writes merged and sent again at once before the save waits like a failure.
    static constexpr int kMaxConflictsInARow = 5;
    // Saves not yet on the backend when the program stops, sent at the next start of the same
    // account: beside the save files, enciphered like them.
    std::string pendingFileName = "pending.dat";

    void Call_Firebase_Save_Game() { saveGame = true; }
    void Call_Firebase_Save_DailyReward() { saveDaily = true; }
    void Call_Firebase_Save_Social() { saveSocial = true; }

    // The backend documents of a player, in the order the after-frame step saves them.
    enum class Document { Game = 0, Daily = 1, Social = 2 };
    // The signed-in record was loaded (or found missing and started from the defaults): game
    // saves may replace the stored one. False after a failed load.
    bool GameRecordLoaded() const {
        return !gameLoadedUid_.empty() && gameLoadedUid_ == signedInId();
    }
    // The last load of the signed-in game record failed (the player sees kLoadErrorKey).
    bool gameLoadFailed = false;
    // A save of the document was asked for (this frame too) and has not reached the backend.
    bool Unsaved(Document d) const;
    bool AnyUnsaved() const;
    // Waits up to `seconds` of real time for the unsaved documents to reach the backend,
    // trying a waiting retry again every quarter second; what is still unsaved then goes to
    // the pending-saves file. True when nothing is left unsaved. For the program's end.
    bool FinishSaves(double seconds);

    // Routines the caller starts and waits for. The game record of account `id` into
    // `loadInto`, repaired; the signed-in account's social and daily reward records.
    platform::Routine Firebase_Load_Game(std::string id, UserData* loadInto);
    platform::Routine Call_Firebase_Load_Social();
    platform::Routine Call_Firebase_Load_DailyReward();
    // Deletes the signed-in account's documents and resets the records (account deletion).
    void Firebase_Delete();
    // The signed-in account is about to be signed out (logout): what it has not saved yet is
    // kept in the pending file for its next sign-in, and the records go back to the defaults,
    // which nothing may save over the account's until its record is loaded again. Call it while
    // the account is still signed in.
    void ForgetAccount();
    // The signed-in account is new and its records were made in memory (registration, a new
    // guest): they may be saved without a load first.
    void StartNewRecords();
    // The records go back to the defaults and nothing of the account is sent any more (its
    // documents are gone). Firebase_Delete ends with it; the awaited deletion calls it itself.
    void ResetRecords();
    // Deletes the node of account `ID` (not waited for).
    void DeleteID(const std::string& ID);
    // The saves asked for during the frame, last of all after-frame steps: game, daily and
    // social, each at most once. Offline (or with no account on a backend) the game record
    // goes to the offline file, written off the frame; otherwise each document is written to
    // the backend, and the answers of earlier writes are taken up here.
    void lateUpdate() override;
    int lateUpdateOrder() const override;
    // Carries out a save asked for in the last frame, waits until every file save is on disk
    // and keeps the documents the backend has not got in the pending-saves file.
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
    // One backend document's saving state.
    struct Sync {
        Sync(const char* k, const char* name) : key(k), logName(name) {}
        const char* key;                    // the document under users/<id>
        const char* logName;                // as the save and load lines name it
        std::string uid;                    // the account the state below belongs to
        std::optional<records::Json> base;  // the copy last read from or written to the backend
        std::string etag;                   // the backend's tag of `base`; empty: unknown
        bool wanted = false;                // memory holds changes the backend has not got
        bool inFlight = false;
        double retryAt = 0;  // HttpClient::now() before which no retry is sent
        double backoff = 0;  // the last wait; 0 after a success
        int conflicts = 0;
        // The request in flight: a read of the backend's copy, or the write of `sent`.
        enum class Step { None, Read, Write } step = Step::None;
        std::optional<platform::RestPromise<platform::TaggedJson>> request;
        records::Json sent;
    };
    // A save of a document left over from an earlier session.
    struct Pending {
        records::Json ours;
        records::Json base;  // null when nothing was known in common
    };
    Sync& sync(Document d) { return syncs_[static_cast<size_t>(d)]; }
    const Sync& sync(Document d) const { return syncs_[static_cast<size_t>(d)]; }
    records::Json memoryJson(Document d);
    void applyJson(Document d, const records::Json& merged);
    // The signed-in account's id, empty when nobody is signed in (or offline).
    std::string signedInId() const;
    // Forgets the state of another account.
    Sync& syncFor(Document d, const std::string& uid);
    void SaveGame();
    void AskSave(Document d);
    void SendDue();
    void Send(Document d);
    void Put(Document d);
    // Takes up the answers that have arrived.
    void PollSaves();
    void Answered(Document d);
    void SaveFailed(Document d, const std::string& why);
    // A document read at sign-in: the new merge base; an earlier session's pending save of it
    // is merged in and sent. Returns whether memory was changed.
    bool TakeLoaded(Document d, const std::string& uid, const records::Json& value,
                    const std::string& etag);
    template <class R>
    platform::Routine LoadOwnDocument(Document d, R* into);
    void ReadPendingFile();
    void WritePendingFile();
    std::array<Sync, 3> syncs_{{{"gameData", "GAME DATA"},
                                {"dailyRewardData", "DAILY_REWARD DATA"},
                                {"socialData", "SOCIAL DATA"}}};
    std::string gameLoadedUid_;  // the account whose record was loaded
    bool pendingRead_ = false;
    std::string pendingUid_;
    std::map<std::string, Pending> pending_;  // by document key, not yet taken up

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
