/*
 * Runs a daily reward streak and a per-period gem allowance, both timed by the backend's clock.
 * Routines fetch the time, then compare it with stamps in the daily record held by DataManager,
 * and changes to those stamps are saved through it. At scene start the record loads before the
 * first refresh pass; while the menu is open, passes chain about a second apart, and a claim
 * checks the window again before paying. The gem part keeps a separate copy of the allowance for
 * the current run, so a replay can count gems from its recorded values without touching the
 * record.
 */
#include "economy/DailyRewardManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <nlohmann/json.hpp>

#include "economy/StoreManager.h"
#include "level/Coin.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/Scene.h"
#include "platform/core/SingleInstance.h"
#include "platform/core/Template.h"
#include "platform/render/Animator.h"
#include "platform/render/ParticleSystem.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiSelectable.h"
#include "platform/ui/UiText.h"
#include "services/DataManager.h"
#include "services/FirebaseManager.h"

namespace tobrin {
using namespace platform;

namespace {

// Server times are 32-bit seconds: sums stay inside the range instead of wrapping.
int32_t plus(int32_t a, int64_t b) {
    // The sum is formed in 64 bits and then clamped: 2147483000 + 86400 gives 2147483647 rather
    // than a negative stamp, which would read as long past.
    const int64_t s = int64_t{a} + b;
    return static_cast<int32_t>(std::clamp<int64_t>(s, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

std::string twoDigits(int64_t v) {
    return (v < 10 ? "0" : "") + std::to_string(v);
}

// A bundle in its authored form; unreadable parts are left empty.
CustomProduct readProduct(const nlohmann::json& j) {
    CustomProduct p;
    if (!j.is_object())
        return p;
    Fields f(j);
    f.get("goldReward", p.goldReward);
    f.get("gemsReward", p.gemsReward);
    f.get("skinReward", p.skinReward);
    f.get("hatReward", p.hatReward);
    f.get("avatarReward", p.avatarReward);
    f.get("friendReward", p.friendReward);
    return p;
}

}  // namespace

void DailyRewardManager::registerType() {
    ComponentRegistry::add<DailyRewardManager>("DailyRewardManager");
}

void DailyRewardManager::awake() {
    claimInstance(instance, this, InstancePolicy::Overwrite);
}

void DailyRewardManager::start() {
    if (instance.get() == this)
        startRoutine(StartRoutine());
}

void DailyRewardManager::onDestroy() {
    if (instance.get() == this)
        panelOpen = false;
}

void DailyRewardManager::load(const nlohmann::json& data) {
    Component::load(data);
    Fields f(data);
    f.get("dailyRewardTimeStampMargin", dailyRewardTimeStampMargin);
    f.get("dailyGemDropTimeStampMargin", dailyGemDropTimeStampMargin);
    f.get("dailyVideoAdTimeStampMargin", dailyVideoAdTimeStampMargin);
    f.get("currentSeed", currentSeed);
    // A margin of 0 would leave no second in which PhaseAt answers Claimable, so each margin is at
    // least 1.
    for (int32_t* margin :
         {&dailyRewardTimeStampMargin, &dailyGemDropTimeStampMargin, &dailyVideoAdTimeStampMargin})
        if (*margin < 1) {
            Log::warning("DailyRewardManager: a margin of " + std::to_string(*margin) +
                         " s is taken as 1 s");
            *margin = 1;
        }
    const nlohmann::json& list = f.raw("dailyRewardList");
    // Without an array the schedules already held stay in place; with one they are replaced, so
    // loading twice does not double them.
    if (!list.is_array())
        return;
    dailyRewardList.clear();
    for (const nlohmann::json& s : list) {
        if (!s.is_object()) {
            Log::warning("DailyRewardManager: a schedule of the list is not an object");
            continue;
        }
        Fields sf(s);
        DailyRewardSeed seed;
        sf.get("seedName", seed.seedName);
        if (const nlohmann::json& days = sf.raw("reward"); days.is_array())
            for (const nlohmann::json& d : days) {
                if (!d.is_object()) {
                    Log::warning("DailyRewardManager: a day of \"" + seed.seedName +
                                 "\" is not an object");
                    continue;
                }
                Fields df(d);
                DailyReward day;
                df.get("day", day.day);
                day.reward = readProduct(df.raw("reward"));
                seed.reward.push_back(std::move(day));
            }
        dailyRewardList.push_back(std::move(seed));
    }
}

DailyRewardData* DailyRewardManager::record() const {
    DataManager* data = DataManager::instance.get();
    return data ? &data->firebaseDailyRewardData : nullptr;
}

// With no backend manager the time is 0, which the gem allowance code treats as unknown.
int32_t DailyRewardManager::now() const {
    const FirebaseManager* fm = FirebaseManager::instance.get();
    return fm ? fm->presentTimeStamp : 0;
}

RoutineHandle DailyRewardManager::fetchTime() {
    // Started on the backend manager, so that a request in flight ends with it, not with us.
    FirebaseManager* fm = FirebaseManager::instance.get();
    return fm ? fm->startRoutine(fm->GetTimeStamp()) : RoutineHandle();
}

// ---- Start of the scene ----

Routine DailyRewardManager::StartRoutine() {
    // The record must be loaded before the first pass, because a pass can rewrite the stamp and
    // the day and save them.
    if (DataManager* data = DataManager::instance.get()) {
        RoutineHandle load = data->startRoutine(data->Call_Firebase_Load_DailyReward());
        co_await load;
    }
    co_await fetchTime();
    // Looked up again after the waits, since the manager seen earlier may be gone by now.
    if (DataManager* data = DataManager::instance.get()) {
        data->firebaseSocialData.lastOnlineTimeStamp = now();
        data->Call_Firebase_Save_Social();
    }
    // The menu is made with the main menus; until then there is nothing to refresh.
    co_await wait::until([] { return static_cast<bool>(dailyRewardScreen); });
    // The button stays off until a pass has compared the stamp with the fetched time. During a
    // forced tutorial no pass is started here, so it remains off.
    setClaimInteractable(false);
    const DataManager* data = DataManager::instance.get();
    if (!(data && data->forceTutorial))
        CallOpenRewardPanel();
}

// ---- The timeline ----

DailyRewardManager::Phase DailyRewardManager::PhaseAt(const DailyRewardData& r, int32_t margin,
                                                      int32_t now) {
    // Both bounds are half open. With nextStamp 1000000 and a margin of 86400, 999999 is Waiting,
    // 1000000 to 1086399 is Claimable and 1086400 is Missed. The second comparison is widened so
    // that a stamp near the 32-bit limit cannot overflow.
    if (now < r.nextStamp)
        return Phase::Waiting;
    if (int64_t{now} < int64_t{r.nextStamp} + margin)
        return Phase::Claimable;
    return Phase::Missed;
}

RoutineHandle DailyRewardManager::CallOpenRewardPanel() {
    return startRoutine(OpenRewardPanel());
}

Routine DailyRewardManager::OpenRewardPanel() {
    co_await fetchTime();
    refreshOnce();
    // Cleared after the pass, because refreshOnce reads it to decide whether this is the pass that
    // may open the menu.
    first = false;
    co_await wait::realSeconds(1);
    // Read after the one-second wait, so closing the menu ends the chain. Each further pass is a
    // new routine, not a loop in this one.
    if (panelOpen)
        CallOpenRewardPanel();
    // The record's day counts rewards already claimed, so the menu shows one more: day 0 reads as
    // day 1. The addition is widened because claims can raise the day up to the 32-bit maximum.
    if (const DailyRewardData* r = record())
        if (UiText* t = Ui::find<UiText>(dailyRewardScreen.get(), "dayText"))
            t->text = StoreManager::Translate("day") + " " + std::to_string(int64_t{r->day} + 1);
}

void DailyRewardManager::refreshOnce() {
    ++passesDone_;
    DailyRewardData* r = record();
    if (!r)
        return;
    const int32_t t = now();
    GameObject* screen = dailyRewardScreen.get();
    // The keys are stored even when a text widget is missing, so the getters report what the pass
    // decided, not what was drawn.
    auto texts = [&](const char* reward, const char* status, int64_t seconds) {
        rewardTextKey_ = reward;
        statusTextKey_ = status;
        if (UiText* x = Ui::find<UiText>(screen, "timerForNextDay"))
            x->text = DurationText(static_cast<double>(seconds));
        if (UiText* x = Ui::find<UiText>(screen, "rewardText"))
            x->text = StoreManager::Translate(reward);
        if (UiText* x = Ui::find<UiText>(screen, "statusText"))
            x->text = StoreManager::Translate(status);
        if (UiText* x = Ui::find<UiText>(screen, "dayText"))
            x->text = StoreManager::Translate("day") + " " + std::to_string(int64_t{r->day} + 1);
        showAmounts();
    };
    switch (PhaseAt(*r, dailyRewardTimeStampMargin, t)) {
        case Phase::Waiting:
            setClaimInteractable(false);
            setWarning(false);
            texts("dailyreward_nextreward", "dailyreward_startsin", int64_t{r->nextStamp} - t);
            setGrow(false);
            break;
        case Phase::Claimable: {
            if (!screen)
                break;
            setClaimInteractable(true);
            setWarning(true);
            texts("dailyreward_claimnow", "dailyreward_endsin",
                  int64_t{r->nextStamp} + dailyRewardTimeStampMargin - t);
            setGrow(true);
            const DataManager* data = DataManager::instance.get();
            // Limited to the first pass; otherwise the repeating passes would call menuState every
            // second while a reward waits.
            if (first && menuState)
                menuState(!panelOpen && !(data && data->forceTutorial));
            break;
        }
        case Phase::Missed:
            // The streak restarts at the present time, not one margin later: a check at the same
            // or a slightly later time finds Claimable, and day 0 makes the first day's reward the
            // next one. The texts are left for that later pass.
            Log::info("Reset Timer");
            setClaimInteractable(false);
            setWarning(false);
            r->nextStamp = t;
            r->day = 0;
            if (DataManager* data = DataManager::instance.get())
                data->Call_Firebase_Save_DailyReward();
            setGrow(false);
            break;
    }
}

void DailyRewardManager::setClaimInteractable(bool on) {
    if (UiSelectable* s = Ui::find<UiSelectable>(dailyRewardScreen.get(), "claimButton"))
        s->interactable = on;
}

void DailyRewardManager::setWarning(bool shown) {
    if (GameObject* w = Ui::findObject(mainMenuScreen.get(), "dailyRewardWarning");
        w && w->activeSelf() != shown)
        w->setActive(shown);
}

void DailyRewardManager::setGrow(bool on) {
    grow_ = on;
    if (Animator* a = Ui::find<Animator>(dailyRewardScreen.get(), "claimAnim"))
        a->setBool("Grow", on);
}

// Picks the bundle with the same two calls as ClaimReward, so the amounts shown are those a claim
// would pay while the record's day is unchanged.
void DailyRewardManager::showAmounts() {
    const CustomProduct next = GetNextReward(GetSeed(currentSeed));
    GameObject* screen = dailyRewardScreen.get();
    if (UiText* t = Ui::find<UiText>(screen, "goldReward"))
        t->text = std::to_string(next.goldReward) + " ";
    if (UiText* t = Ui::find<UiText>(screen, "gemsReward"))
        t->text = std::to_string(next.gemsReward) + " ";
}

// ---- Claiming ----

RoutineHandle DailyRewardManager::CallClaimReward() {
    return startRoutine(ClaimReward());
}

Routine DailyRewardManager::ClaimReward() {
    // One claim at a time: a second press while the first still waits for the clock is
    // dropped, and the window is checked again on the time this claim read.
    if (claiming_)
        co_return;
    claiming_ = true;
    setClaimInteractable(false);
    setGrow(false);
    co_await fetchTime();
    // Can be released before the check because nothing below waits: the rest of the claim runs in
    // one go, and a second press afterwards finds the stamp already moved.
    claiming_ = false;
    DailyRewardData* r = record();
    const int32_t t = now();
    if (!r || PhaseAt(*r, dailyRewardTimeStampMargin, t) != Phase::Claimable) {
        Log::warning("daily reward: no reward to claim at server time " + std::to_string(t));
        // The button and animation were switched off above, so this pass sets them again from the
        // actual phase; if the window was missed, it also resets the streak.
        refreshOnce();
        co_return;
    }
    // Counted from the moment of the claim, not from the old stamp. A claim at 1000000 with a
    // margin of 86400 opens the next window at 1086400 and closes it at 1172800.
    r->nextStamp = plus(t, dailyRewardTimeStampMargin);
    if (GameObject* fx = Ui::findObject(dailyRewardScreen.get(), "claimRewardEffect")) {
        ++claimEffects_;
        if (ParticleSystem* p = fx->getComponent<ParticleSystem>())
            p->play();
        if (playEffect)
            playEffect(fx);
    }
    // Must be chosen before the day is raised below, as GetNextReward looks for day + 1: with day
    // 2 in the record this pays the entry for day 3.
    const CustomProduct reward = GetNextReward(GetSeed(currentSeed));
    std::vector<StoreReward> lines;
    StoreManager* store = StoreManager::instance.get();
    if (store) {
        lines = store->BuildUnlockReward(store->UnlockProduct(reward));
    } else {
        // Without a store, gold and gems are credited and saved directly, and no reward
        // presentation is started.
        StoreManager::AddGold(reward.goldReward);
        StoreManager::AddGems(reward.gemsReward);
        if (DataManager* data = DataManager::instance.get())
            data->Call_Firebase_Save_Game();
    }
    using T = StoreReward::StoreRewardType;
    lines.push_back({"oro_3", T::Gold, reward.goldReward});
    lines.push_back({"gema_3", T::Gems, reward.gemsReward});
    if (store)
        store->startRoutine(store->PlayRewardIE(std::move(lines)));
    // After the increment the day equals the number of the reward just paid, which is what the log
    // line prints.
    r->day = plus(r->day, 1);
    if (DataManager* data = DataManager::instance.get())
        data->Call_Firebase_Save_DailyReward();
    Log::info("daily reward of day " + std::to_string(r->day) + " claimed");
    // A pass that read the clock before this claim may have lit the button again: the menu
    // shows the wait for the next reward at once.
    refreshOnce();
}

// ---- Schedules ----

const DailyRewardSeed& DailyRewardManager::GetSeed(const std::string& seed) const {
    // The first schedule wins when names repeat. The fallback is a member, so the returned
    // reference does not point to a temporary.
    for (const DailyRewardSeed& s : dailyRewardList)
        if (s.seedName == seed)
            return s;
    return emptySeed_;
}

CustomProduct DailyRewardManager::GetNextReward(const DailyRewardSeed& seed) const {
    if (seed.reward.empty())
        return CustomProduct{};
    const DailyRewardData* r = record();
    // Without a record the day counts as 0, which selects day 1.
    const int64_t next = int64_t{r ? r->day : 0} + 1;
    for (const DailyReward& d : seed.reward)
        if (d.day == next)
            return d.reward;
    // Reached when no entry has the wanted number. With days 1 to 7 and 9 claims, day 10 is
    // missing and entry 7 is paid; a gap inside the schedule also lands on the last entry.
    return seed.reward.back().reward;
}

// ---- Developer tools ----

Routine DailyRewardManager::ResetTimer() {
    co_await fetchTime();
    DailyRewardData* r = record();
    const int32_t t = now();
    // Only a stamp still in the future is pulled back, which makes the reward claimable at once
    // and keeps the streak's day. A window already open or missed is left as it is.
    if (r && t < r->nextStamp) {
        r->nextStamp = t;
        if (DataManager* data = DataManager::instance.get())
            data->Call_Firebase_Save_DailyReward();
    }
}

void DailyRewardManager::ResetDay() {
    if (DailyRewardData* r = record()) {
        r->videoMinTimeStamp = 0;
        // The instance needs no check here: record() returns non-null only when it exists.
        DataManager::instance->Call_Firebase_Save_DailyReward();
    }
}

// ---- Durations ----

std::string DailyRewardManager::DurationText(double totalTime) {
    // NaN and infinities become 0, and other values are clamped before the cast, since converting
    // an out-of-range double to an integer is undefined.
    const int64_t t =
        std::isfinite(totalTime) ? static_cast<int64_t>(std::clamp(totalTime, -1e15, 1e15)) : 0;
    const std::string seconds = twoDigits(t % 60);
    if (t >= 3600) {
        // For 3725 seconds: 1 hour, 62 - 60 = 2 minutes and 5 seconds, giving "01 : 02 : 05".
        const int64_t hours = t / 3600;
        const int64_t minutes = t / 60 - hours * 60;
        // 35999 is 9:59:59, the last duration whose hours need a leading zero.
        return (t <= 35999 ? "0" : "") + std::to_string(hours) + " : " + twoDigits(minutes) +
               " : " + seconds;
    }
    return twoDigits(t / 60) + " : " + seconds;
}

// ---- Gem allowance ----

void DailyRewardManager::CallTakeGem() {
    startRoutine(TakenGem());
}

Routine DailyRewardManager::TakenGem() {
    // The count does not wait for the server's answer (the gems' removal would then depend on
    // the network); the time is refreshed for the menus.
    fetchTime();
    DataManager* data = DataManager::instance.get();
    // A replayed run counts its gems in the run's copy and leaves the player's record unchanged.
    const bool writeRecord = data && !(run_ && runReplayed_);
    if (writeRecord)
        data->firebaseDailyRewardData.gemsTaken += 1;
    // The run's own count decides when one exists; the record's count is used outside a run.
    int32_t count = 0;
    if (run_)
        count = ++run_->gemsTaken;
    else if (data)
        count = data->firebaseDailyRewardData.gemsTaken;
    // Tested for equality, so the sweep happens at the pickup that brings the count to five and is
    // not repeated by later ones.
    if (count == kGemsPerPeriod) {
        // The allowance is used up: the gems still out there go.
        std::vector<Coin*> gems;
        // The gems are gathered first, so the walk over the engine's coins has ended before the
        // first one is destroyed.
        if (Engine* e = Engine::current())
            for (Coin* c : e->all<Coin>())
                if (c->gem)
                    gems.push_back(c);
        for (Coin* c : gems)
            GameObject::destroy(c->gameObject());
    }
    if (writeRecord)
        data->Call_Firebase_Save_DailyReward();
    // This is the body's only coroutine keyword; without it the function would be an ordinary one
    // that returns no Routine.
    co_return;
}

bool DailyRewardManager::RenewGemAllowance(int32_t now) {
    DailyRewardData* r = record();
    if (!r || now < r->gemsTakenTimeStampReset)
        return false;
    r->gemsTaken = 0;
    // The new period runs from now, not from the old reset stamp, so periods that passed unused do
    // not add up.
    r->gemsTakenTimeStampReset = plus(now, dailyGemDropTimeStampMargin);
    DataManager::instance->Call_Firebase_Save_DailyReward();
    return true;
}

DailyRewardManager::RunAllowance DailyRewardManager::BeginRunAllowance() {
    RunAllowance a;
    a.serverTime = now();
    if (const DailyRewardData* r = record()) {
        a.gemsTaken = r->gemsTaken;
        a.gemsTakenTimeStampReset = r->gemsTakenTimeStampReset;
    }
    // Both copies start equal; run_ then changes with pickups and renewals, while runStart_ keeps
    // the values for the recording.
    run_ = runStart_ = a;
    runReplayed_ = false;
    runStartGameTime_ = Time::time();
    return a;
}

void DailyRewardManager::ReplayRunAllowance(const RunAllowance& recorded) {
    // If an allowance was already in place, its start time is kept and the elapsed time continues
    // from there.
    if (!run_)
        runStartGameTime_ = Time::time();
    run_ = runStart_ = recorded;
    runReplayed_ = true;
}

int32_t DailyRewardManager::RunServerTime() const {
    if (!run_ || run_->serverTime <= 0)
        return 0;
    // Negative elapsed time counts as 0, and the cap keeps the cast in range. A run begun at
    // server time 1000000 is at 1000090 after 90.7 seconds of game time.
    const double elapsed = std::max(0.0, Time::time() - runStartGameTime_);
    return plus(run_->serverTime, static_cast<int64_t>(std::min(elapsed, 1e12)));
}

int32_t DailyRewardManager::GemsTakenBeforePlacing() {
    if (run_) {
        const int32_t t = RunServerTime();
        // The run's copy renews on the run's own clock, so a replay renews at the same game time.
        // With a start at 1000000 and a reset at 1000060, the count returns to 0 after 60 seconds.
        // In a live run the record is then offered the same time, but renews only if its own stamp
        // has passed.
        if (t > 0 && t >= run_->gemsTakenTimeStampReset) {
            run_->gemsTaken = 0;
            run_->gemsTakenTimeStampReset = plus(t, dailyGemDropTimeStampMargin);
            if (!runReplayed_)
                RenewGemAllowance(t);
        }
        return run_->gemsTaken;
    }
    // No run has begun through the run's start (a scene driven by hand): the live values.
    if (const int32_t t = now(); t > 0)
        RenewGemAllowance(t);
    const DailyRewardData* r = record();
    return r ? r->gemsTaken : 0;
}

}  // namespace tobrin
