#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "economy/StoreItems.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"

namespace tobrin {

class DailyRewardData;

// One day of a schedule: its number (from 1) and what it pays.
struct DailyReward {
    int32_t day = 0;
    CustomProduct reward;
};

// One schedule of daily rewards.
struct DailyRewardSeed {
    std::string seedName;
    std::vector<DailyReward> reward;
};

// Daily rewards on the server's clock: after a claim at T the next reward waits until
// T + margin, can be claimed until T + 2 * margin, and a missed window starts the streak over.
// Also keeps the allowance of gems a player may pick up in runs per period.
class DailyRewardManager : public platform::Component {
public:
    PLATFORM_COMPONENT(DailyRewardManager, platform::Component)

    static inline platform::Ref<DailyRewardManager> instance;

    int32_t dailyRewardTimeStampMargin = 86400;   // the wait after a claim, and the window after it
    int32_t dailyGemDropTimeStampMargin = 86400;  // seconds of one gem-allowance period
    int32_t dailyVideoAdTimeStampMargin = 14400;  // seconds between two rewarded videos for gems
    bool panelOpen = false;                       // the menu is open: the passes repeat
    bool first = true;                            // no refresh pass has run yet in this scene
    std::vector<DailyRewardSeed> dailyRewardList;
    std::string currentSeed = "Basic";

    static constexpr int32_t kGemsPerPeriod = 5;

    // The daily reward menu and the main menu (for its "dailyRewardWarning" marker),
    // registered by the menus when they are created.
    static inline platform::Ref<platform::GameObject> dailyRewardScreen;
    static inline platform::Ref<platform::GameObject> mainMenuScreen;
    // Opens or closes the daily reward menu, and plays the interface's effects under an
    // object; both set by the menu manager.
    static inline std::function<void(bool open)> menuState;
    static inline std::function<void(platform::GameObject* effect)> playEffect;

    void awake() override;
    void start() override;
    void onDestroy() override;
    void load(const nlohmann::json& data) override;

    // The start of the scene: the daily record, the last-online time, then the first pass
    // once the menu exists.
    platform::Routine StartRoutine();
    // One refresh pass of the menu; while the menu stays open it starts another a second later.
    platform::Routine OpenRewardPanel();
    platform::RoutineHandle CallOpenRewardPanel();
    // The claim button.
    platform::Routine ClaimReward();
    platform::RoutineHandle CallClaimReward();
    bool Claiming() const { return claiming_; }

    // The schedule of that name; an empty one (no days) when none has it.
    const DailyRewardSeed& GetSeed(const std::string& seed) const;
    const DailyRewardSeed& GetSeedByName(const std::string& seed) const { return GetSeed(seed); }
    // A copy of the next day's bundle; past the last scheduled day, the last day's again.
    CustomProduct GetNextReward(const DailyRewardSeed& seed) const;

    // Developer tools: the next reward claimable now; the video for gems offered again.
    platform::Routine ResetTimer();
    void ResetDay();

    // Where the menu stands at server time `now` for a record.
    enum class Phase { Waiting, Claimable, Missed };
    static Phase PhaseAt(const DailyRewardData& record, int32_t margin, int32_t now);

    // ---- Gem allowance ----
    // A gem was picked up in a run.
    void CallTakeGem();
    platform::Routine TakenGem();
    // A period that has run out at server time `now` starts again with no gems taken.
    // Returns whether the record changed.
    bool RenewGemAllowance(int32_t now);

    // What a run reads of the allowance, taken when it begins and kept in its recording, so
    // that a replay places the same gems whatever the clock and the record say by then.
    // `serverTime` 0 means unknown: no period renews during that run.
    struct RunAllowance {
        int32_t serverTime = 0;
        int32_t gemsTaken = 0;
        int32_t gemsTakenTimeStampReset = 0;
        bool operator==(const RunAllowance&) const = default;
    };
    // A run begins: it reads the record's allowance and the last server time from now on.
    RunAllowance BeginRunAllowance();
    // A replayed run begins: it reads the recorded values instead, and leaves the record alone.
    void ReplayRunAllowance(const RunAllowance& recorded);
    // The run's allowance now (nullopt before the first run of the scene).
    const std::optional<RunAllowance>& RunAllowanceNow() const { return run_; }
    // What the run read when it began (what its recording keeps).
    const std::optional<RunAllowance>& RunAllowanceAtStart() const { return runStart_; }
    // The server time of the run: its start plus the game time since (0 when unknown).
    int32_t RunServerTime() const;
    // Before blocks place gems: renews a period that has run out, then the gems taken so far.
    int32_t GemsTakenBeforePlacing();

    // The menu's texts as last written (keys before translation).
    const std::string& RewardTextKey() const { return rewardTextKey_; }
    const std::string& StatusTextKey() const { return statusTextKey_; }
    bool Grow() const { return grow_; }
    int32_t ClaimEffectsPlayed() const { return claimEffects_; }
    int32_t PassesDone() const { return passesDone_; }

    // A duration in whole seconds as the timers show it: "00 : 59", "01 : 02 : 05".
    static std::string DurationText(double totalTime);

    static void registerType();

private:
    DailyRewardData* record() const;
    // The server time, fetched and waited for (the last value when the request fails).
    platform::RoutineHandle fetchTime();
    int32_t now() const;
    void refreshOnce();
    void setClaimInteractable(bool on);
    void setWarning(bool shown);
    void setGrow(bool on);
    void showAmounts();

    bool claiming_ = false;
    std::optional<RunAllowance> run_, runStart_;
    bool runReplayed_ = false;
    double runStartGameTime_ = 0;
    DailyRewardSeed emptySeed_;
    std::string rewardTextKey_, statusTextKey_;
    bool grow_ = false;
    int32_t claimEffects_ = 0;
    int32_t passesDone_ = 0;
};

}  // namespace tobrin
