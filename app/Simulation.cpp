/*
 * Plays the game frame by frame from the command line and measures what happened. main reads the
 * options, locks the data folder, loads a recording if one is given, and calls run, which steps
 * the engine and feeds its RunWatch objects after each frame. A RunWatch notices where a run
 * begins and ends and freezes its report in the frame of the end. run returns that deterministic
 * part apart from the timings and the saved record; main writes it, compares it with an expected
 * report and turns the outcome into the exit code.
 */
#include "app/Simulation.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "app/BlockReport.h"
#include "app/Bot.h"
#include "app/CommandLine.h"
#include "app/GameBoot.h"
#include "core/CameraGroupTrack.h"
#include "core/GameManager.h"
#include "economy/AchievementsManager.h"
#include "economy/DailyRewardManager.h"
#include "haptics/OWOTCPClient.h"
#include "level/BlockManager.h"
#include "platform/base/JsonRead.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/input/InputScript.h"
#include "platform/io/Bundle.h"
#include "platform/io/Files.h"
#include "platform/io/Paths.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/Display.h"
#include "player/InputFrame_Manager.h"
#include "player/PlayerController.h"
#include "powerups/PowerUpManager.h"
#include "services/DataManager.h"
#include "services/FirebaseManager.h"
#include "ui/HUD_Manager.h"

namespace tobrin {
using namespace platform;

namespace {

// Takes the values by copy, so sorting leaves the caller's list in order. The index is cut down,
// not rounded or interpolated: with 10 values and q 0.99, 0.99 * 9 = 8.91 picks index 8, the ninth
// smallest. An empty list gives 0.
double percentile(std::vector<double> v, double q) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))];
}

}  // namespace

const char* Simulation::usage() {
    return "usage: tobrin sim [--seed S] [--weekly] [--frames N | --until-death] [--bot | --replay "
           "FILE]\n"
           "                  [--record FILE] [--report FILE.json] [--expect FILE.json]\n"
           "                  [--backend URL] [--data-dir DIR]\n"
           "       tobrin verify --replay FILE [--report FILE.json] [--expect FILE.json] "
           "[--data-dir DIR]\n"
           "  --seed S       the run's game seed (as the game-over screen shows it); with\n"
           "                 --weekly it replaces the published seed\n"
           "  --expect F     compare with the report F (exit 1 when any deterministic value\n"
           "                 differs)\n"
           "  exit codes: 0 done, 1 differs or cannot write, 2 bad arguments or recording\n";
}

// Gives the options, or nullopt with the reason in error. They may come in any order, and a
// repeated one overwrites the earlier value; conflicts between options are checked only after the
// last word is read.
std::optional<Simulation::Options> Simulation::parse(const std::vector<std::string>& args,
                                                     bool verify, std::string& error) {
    Options o;
    o.verify = verify;
    CommandLine words(args);
    while (const std::string* word = words.next()) {
        const std::string& a = *word;
        auto value = [&](const char* what) { return words.value(a, what, error); };
        const std::string* v = nullptr;
        if (a == "--seed") {
            if (!(v = value("a number")))
                return std::nullopt;
            if (!CommandLine::number(*v, o.seed)) {
                error = "--seed needs a 32-bit signed number, not \"" + *v + "\"";
                return std::nullopt;
            }
            // Kept apart from the number, since no value of seed itself tells whether it was
            // given, and a weekly run depends on that.
            o.seedGiven = true;
        } else if (a == "--weekly") {
            o.weekly = true;
        } else if (a == "--frames") {
            if (!(v = value("a frame count")))
                return std::nullopt;
            // Zero is refused because the frame loop in run would not step even once.
            if (!CommandLine::number(*v, o.frames) || o.frames == 0) {
                error = "--frames needs a positive whole number, not \"" + *v + "\"";
                return std::nullopt;
            }
        } else if (a == "--until-death") {
            // Adds an early stop and leaves the frame count as the upper limit: with --frames 600
            // as well, the run ends at the death or after 600 frames, whichever comes first.
            o.untilDeath = true;
        } else if (a == "--bot") {
            o.bot = true;
        } else if (a == "--replay") {
            if (!(v = value("a recording file")))
                return std::nullopt;
            o.replay = *v;
        } else if (a == "--record") {
            if (!(v = value("a file")))
                return std::nullopt;
            o.record = *v;
        } else if (a == "--report") {
            if (!(v = value("a file")))
                return std::nullopt;
            o.report = *v;
        } else if (a == "--expect") {
            if (!(v = value("a report file")))
                return std::nullopt;
            o.expect = *v;
        } else if (a == "--backend") {
            if (!(v = value("an address")))
                return std::nullopt;
            o.backendUrl = *v;
        } else if (a == "--data-dir") {
            if (!(v = value("a folder")))
                return std::nullopt;
            o.dataDir = *v;
        } else {
            error = "unknown option \"" + a + "\"";
            return std::nullopt;
        }
    }
    if (o.bot && !o.replay.empty()) {
        error = "--bot and --replay exclude each other";
        return std::nullopt;
    }
    if (verify && o.replay.empty()) {
        error = "verify needs --replay FILE";
        return std::nullopt;
    }
    // Overrides a --frames given, whatever the order of the words. main still replaces both values
    // when the recording carries its own length.
    if (verify) {
        o.untilDeath = true;
        o.frames = InputRecording::kMaxFrames;  // a run that never ends stops here
    }
    return o;
}

// Matches the active power-ups with the recorded uses by name. An entry with a negative endTime is
// still open, and a name has at most one open entry, so a power-up that ended and is picked up
// again later gets a new one.
void RunWatch::trackPowerUps(uint64_t frame) {
    PowerUpManager* pm = PowerUpManager::instance.get();
    const double now = Time::time();
    for (PowerUpRun& r : powerUpRuns_) {
        if (r.endTime >= 0)
            continue;
        const ActivePowerUp* a = nullptr;
        if (pm)
            for (const ActivePowerUp& x : pm->activePowerUps)
                if (x.powerUp.name == r.name)
                    a = &x;
        if (!a) {
            r.endTime = now;
        } else {
            // A timer that rises means the power-up was picked up again while active. The 0.01
            // margin ignores tiny changes: from 4.00 to 4.005 is no repick, from 4.00 to 10.00 is
            // one.
            if (a->timer > r.lastTimer + 0.01f)
                ++r.repicks;
            r.lastTimer = a->timer;
        }
    }
    if (!pm)
        return;
    // Runs after the closing pass, so a power-up first seen in this frame is entered with its
    // present timer and is not compared until the next call.
    for (const ActivePowerUp& a : pm->activePowerUps) {
        const bool open = std::any_of(powerUpRuns_.begin(), powerUpRuns_.end(), [&](auto& r) {
            return r.name == a.powerUp.name && r.endTime < 0;
        });
        if (!open) {
            const GameManager* gm = GameManager::instance.get();
            powerUpRuns_.push_back(
                {a.powerUp.name, frame, gm ? gm->stats.totalDistance : 0.0, now, -1, a.timer, 0});
        }
    }
}

// Returns true only in the frame the run begins, which is the caller's cue to start recording or
// replaying. Call it once after each engine frame: the start, the end and the revives are read
// from changes between calls.
bool RunWatch::afterFrame(uint64_t framesRun) {
    trackPowerUps(framesRun);
    GameManager* gm = GameManager::instance.get();
    if (!gm)
        return false;
    bool began = false;
    // Nothing here resets started_, so one RunWatch covers one run and a following run needs a new
    // object.
    if (!started_ && gm->inGame) {
        started_ = began = true;
        runStart_ = framesRun;
        // Copies the counters, so that achievementsReport can later subtract what was asked for
        // before the run.
        if (const AchievementsManager* a = AchievementsManager::instance.get())
            achievementsAtStart_ = a->incrementsAsked;
        // From here the run reads the gem allowance as it stood now, whatever the clock and
        // the daily record say later: it is kept in the run's recording.
        if (DailyRewardManager* daily = DailyRewardManager::instance.get()) {
            const DailyRewardManager::RunAllowance a = daily->BeginRunAllowance();
            allowance_ =
                InputRecording::GemAllowance{a.serverTime, a.gemsTaken, a.gemsTakenTimeStampReset};
        }
    }
    // A revive counts in the frame where the reviving menu has closed and the game goes on; a menu
    // that closes with inGame false adds nothing.
    if (wasReviving_ && !gm->inRevivingMenu && gm->inGame)
        ++revives_;
    wasReviving_ = gm->inRevivingMenu;
    // The run's level: the blocks standing when it began and every one placed after.
    if (BlockManager* b = BlockManager::instance.get();
        started_ && !ended_ && b && b->blockContainer) {
        GameObject* c = b->blockContainer.get();
        // Each block object adds its name once, in the order found; two different blocks with the
        // same name add it twice.
        for (size_t i = 0; i < c->childCount(); ++i) {
            GameObject* block = c->child(i);
            if (std::find(seenBlocks_.begin(), seenBlocks_.end(), block) == seenBlocks_.end()) {
                seenBlocks_.emplace_back(block);
                blocks_.push_back(block->name());
            }
        }
        // Drops the references that have become null, which keeps the list searched above short;
        // the names already in blocks_ stay.
        std::erase_if(seenBlocks_, [](const Ref<GameObject>& r) { return !r; });
    }
    // Has to come before the end check, so that the frame of the death is still observed.
    if (started_ && !ended_)
        blockReport_.observe(framesRun);
    // While the reviving menu is open the run may still go on, so it ends only once both flags are
    // false.
    if (started_ && !ended_ && !gm->inGame && !gm->inRevivingMenu) {
        ended_ = true;
        // Has to be told before build, which reads the block table and path into the report.
        blockReport_.death(gm->stats.fallDeaths > 0);
        // The report of an ended run is taken in the frame it ended, whatever runs after it.
        final_ = build(gm->gameSeed, gm->weeklyRun, framesRun);
    }
    return began;
}

// A recording without an allowance replays a default-constructed one instead of leaving the daily
// manager as it is.
void RunWatch::ReplayAllowance(const std::optional<InputRecording::GemAllowance>& recorded) {
    const InputRecording::GemAllowance a = recorded.value_or(InputRecording::GemAllowance{});
    if (DailyRewardManager* daily = DailyRewardManager::instance.get())
        daily->ReplayRunAllowance({a.serverTime, a.gemsTaken, a.gemsTakenTimeStampReset});
}

// For an ended run the three arguments are ignored, since final_ was built with the values of the
// frame it ended; they matter only for a run still going on.
nlohmann::ordered_json RunWatch::report(int32_t seed, bool weekly, uint64_t framesRun) const {
    return final_ ? *final_ : build(seed, weekly, framesRun);
}

// main compares the top-level keys of this object one by one, so a value that varies between two
// plays of the same recording must not be added here. Without a GameManager the stats are those of
// a default Stats.
nlohmann::ordered_json RunWatch::build(int32_t seed, bool weekly, uint64_t framesRun) const {
    GameManager* gm = GameManager::instance.get();
    const Stats stats = gm ? gm->stats : Stats();
    nlohmann::ordered_json d;
    d["seed"] = seed;
    d["weekly"] = weekly;
    d["frames"] = framesRun;
    d["runStartFrame"] = runStart_;
    d["distance"] = stats.totalDistance;
    // A fall is looked for before the horde, so a run with both counted is reported as "fall".
    d["ended"] =
        !ended_ ? "frame limit"
                : (stats.fallDeaths > 0 ? "fall" : (stats.hordeDeaths > 0 ? "horde" : "other"));
    d["stats"] = stats.toJson();
    d["coins"] = stats.coinsPicked;
    d["gems"] = stats.gemsPicked;
    d["blocks"] = blocks_;
    d["blockTable"] = blockReport_.table();
    d["blockPath"] = blockReport_.path();
    d["powerUps"] = nlohmann::ordered_json::array();
    for (const PowerUpRun& r : powerUpRuns_) {
        // A power-up still active is measured up to the present time and marked by endedInRun
        // false. The length is rounded to hundredths: 7.4567 s becomes 745.67, then 746, and is
        // reported as 7.46.
        const double end = r.endTime >= 0 ? r.endTime : Time::time();
        d["powerUps"].push_back({{"name", r.name},
                                 {"frame", r.frame},
                                 {"distance", r.distance},
                                 {"seconds", std::round((end - r.startTime) * 100) / 100},
                                 {"repicks", r.repicks},
                                 {"endedInRun", r.endTime >= 0}});
    }
    d["kills"] = {{"dash", stats.dashKills},
                  {"bounce", stats.bounceKills},
                  {"contact", stats.contactKills},
                  {"tRex", stats.tRexKills},
                  {"samuraiDog", stats.samuraiDogKills},
                  {"rocketDog", stats.rocketDogKills},
                  {"dancingCoffin", stats.dancingCoffinKills}};
    d["deaths"] = stats.hordeDeaths + stats.fallDeaths;
    d["revives"] = revives_;
    d["haptics"] = OWOTCPClient::sensationsAsked;
    d["achievements"] = achievementsReport();
    return d;
}

nlohmann::ordered_json RunWatch::achievementsReport() const {
    // The achievements the run advanced, in list order, with the increments its events
    // asked for (the counted progress depends on the saved record, not only on the run).
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    const AchievementsManager* a = AchievementsManager::instance.get();
    if (!a)
        return out;
    // The counter now less the counter at the run's start, with a missing name counted as 0: 8 now
    // and 5 before gives 3.
    auto asked = [&](const std::string& name) {
        auto now = a->incrementsAsked.find(name);
        auto before = achievementsAtStart_.find(name);
        return (now == a->incrementsAsked.end() ? 0 : now->second) -
               (before == achievementsAtStart_.end() ? 0 : before->second);
    };
    for (size_t i = 0; i < a->achievementsList.size(); ++i) {
        const Achievement& entry = a->achievementsList[i];
        // A difference of 0 is false here, so achievements the run did not touch are left out.
        if (const int n = asked(entry.achievementName))
            out.push_back({{"index", i},
                           {"name", entry.achievementName},
                           {"increments", n},
                           {"goal", entry.completeValue}});
    }
    return out;
}

// Plays one simulation and, with a replay, the further runs of its session. The static settings
// are put in place before GameBoot is constructed; then the loop steps frames until the limit, the
// end of the last run under untilDeath, or a seed problem. replay may be null; otherwise opt must
// already hold the recording's seed and weekly flag, which main copies in.
Simulation::Result Simulation::run(const Options& opt, const InputRecording* replay) {
    Engine engine;  // fixed frames of 1/60 s
    Display display(1280, 720);
    auto source = std::make_unique<InputScript>();
    // Taken before source is moved into Input, which leaves source empty; the bot gets its keys
    // through this reference.
    InputScript& keys = *source;
    Input input(std::move(source));
    BundleStore bundles(Paths::bundleFolder());
    engine.addSystem(&input);
    engine.addSystem(&bundles);
    engine.addSystem(&display);
    Random::global().initState(opt.seed);
    // A weekly run reads the published seed unless a seed is given (a replay gives its own).
    if (opt.seedGiven || !opt.weekly)
        BlockManager::firstRunSeed = opt.seed;
    else
        BlockManager::firstRunSeed.reset();
    DataManager::SetDevice(DataManager::Device::Windows);  // the keyboard player
    // A static counter, set to zero so that an earlier call of run in the same process does not
    // show in this report.
    OWOTCPClient::sensationsAsked = 0;
    GameBoot boot(engine, bundles);
    // The saved game record at the start and the end of the run. It depends on the data
    // folder, so it is never part of what a replay must reproduce.
    auto savedRecord = [] {
        const DataManager* data = DataManager::instance.get();
        return data ? data->firebaseGameData.toJson() : records::Json::object();
    };
    const records::Json startRecord = savedRecord();
    Bot bot(keys);
    RunWatch watch;
    std::vector<RunWatch> later;  // the runs after the first of a replayed session
    uint64_t sessionStart = 0;    // the frame the first run began
    Result result;

    std::vector<double> frameMs;
    uint64_t frames = 0;
    // The order within a pass matters: the bot decides before the frame, the frame is stepped and
    // timed alone, and then the watches read the result.
    while (frames < opt.frames) {
        if (opt.bot)
            bot.decide();
        const auto t0 = std::chrono::steady_clock::now();
        engine.frame();
        ++frames;
        frameMs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
        // Set before the watches run, because the report of a run that ends in this frame takes
        // its weekly flag from the GameManager.
        if (GameManager* gm = GameManager::instance.get(); gm && gm->weeklyRun != opt.weekly)
            gm->weeklyRun = opt.weekly;
        // A recorded session: each run's input from the frame after it began, the Restart and
        // Play presses that end it and start the next at their frames, whatever ends the run.
        InputFrame_Manager* rec = InputFrame_Manager::instance.get();
        // Their frames count from the frame the session's first run began.
        auto scheduleNext = [&](size_t run) {  // the presses after run `run` (from 1)
            if (!replay || run > replay->session.size() || !rec)
                return;
            const InputRecording::SessionRun& next = replay->session[run - 1];
            // The recorded press frames are absolute or count from the first run's start: with
            // sessionStart 120, a restartFrame of 500 is due at 620, but at 500 when
            // sessionFramesFromStart is set.
            const uint64_t from = replay->sessionFramesFromStart ? 0 : sessionStart;
            // The list is replaced, not extended, so it holds just the two presses that lead to
            // the next run.
            rec->scheduledActions = {
                {from + next.restartFrame, InputFrame_Manager::MenuAction::Restart},
                {from + next.playFrame, InputFrame_Manager::MenuAction::Play}};
        };
        // afterFrame stands first in the condition so that it runs in each frame, even with no
        // InputFrame_Manager.
        if (watch.afterFrame(frames) && rec) {
            sessionStart = frames;
            // The run began in this frame; its input is recorded or replayed from the next.
            if (replay) {
                rec->inputFrameContainer.inputs = replay->frames;
                rec->PlayRecording();
                // Comes after watch.afterFrame, which has just called BeginRunAllowance for this
                // run, so the recorded allowance is the one set last.
                RunWatch::ReplayAllowance(replay->allowance);
                scheduleNext(1);
            } else {
                rec->StartRecording();
            }
        }
        // Later runs are watched only after the first has ended. later[0] plays session[0] and is
        // run 2 to the user, hence the index size - 1 and the printed number size + 1.
        if (replay && watch.ended()) {
            if (!later.empty() && later.back().afterFrame(frames) && rec) {
                const InputRecording::SessionRun& run = replay->session[later.size() - 1];
                if (const GameManager* g = GameManager::instance.get();
                    g && g->gameSeed != run.seed)
                    std::fprintf(stderr, "tobrin: run %zu of the session plays seed %d, not %d\n",
                                 later.size() + 1, g->gameSeed, run.seed);
                rec->inputFrameContainer.inputs = run.frames;
                rec->PlayRecording();
                RunWatch::ReplayAllowance(run.allowance);
                scheduleNext(later.size() + 1);
            }
            // A fresh watch is added in the frame where the run before it ended and is first fed
            // in the next frame. Their number stops at the length of the recorded session.
            if ((later.empty() || later.back().ended()) && later.size() < replay->session.size())
                later.emplace_back();
        }
        // A replay must also have watched the whole session, otherwise the loop could stop between
        // two runs. Without untilDeath this changes nothing, and frames go on to the limit.
        const bool allEnded = watch.ended() && (later.empty() || later.back().ended()) &&
                              (!replay || later.size() == replay->session.size());
        if (allEnded && opt.untilDeath)
            break;
        if (BlockManager* b = BlockManager::instance.get(); b && !b->seedProblem.empty()) {
            result.problem = b->seedProblem;
            break;
        }
    }

    const GameManager* gm = GameManager::instance.get();
    // If no run began, the report carries the seed that was asked for.
    const int32_t seed = gm && watch.started() ? gm->gameSeed : opt.seed;
    result.deterministic = watch.report(seed, opt.weekly, frames);
    // The seed given here reaches only the report of a run that has not ended; the ended ones kept
    // their own.
    for (const RunWatch& w : later)
        result.laterRuns.push_back(w.report(gm ? gm->gameSeed : 0, opt.weekly, frames));
    double sum = 0;
    for (double ms : frameMs)
        sum += ms;
    result.timing["frameMsMean"] =
        frameMs.empty() ? 0.0 : sum / static_cast<double>(frameMs.size());
    result.timing["frameMsP50"] = percentile(frameMs, 0.5);
    result.timing["frameMsP99"] = percentile(frameMs, 0.99);
    // Engine frames stepped, after the run's end too: one per loop, never more than asked.
    result.timing["framesRun"] = frames;
    // Taken from the report, so the recording carries the seed that was played, not the one asked
    // for.
    result.recording.seed = result.deterministic["seed"].get<int32_t>();
    result.recording.weekly = opt.weekly;
    result.recording.contentVersion = InputRecording::currentContentVersion();
    // 0 stands for a run that went to its end. A run cut off at 900 frames stores 900, which main
    // takes as the frame limit when it replays the recording.
    result.recording.length = watch.ended() ? 0 : frames;
    if (InputFrame_Manager* rec = InputFrame_Manager::instance.get())
        result.recording.frames = replay ? replay->frames : rec->inputFrameContainer.inputs;
    result.recording.allowance = replay ? replay->allowance : watch.allowance();
    result.record["start"] = startRecord;
    result.record["end"] = savedRecord();
    // Achievements save as they advance, and whether a step counts depends on the saved
    // progress: the number of saves belongs with the record, not with the run.
    result.record["saves"] = DataManager::instance ? DataManager::instance->gameSavesDone : 0;
    const HUD_Manager* hud = HUD_Manager::instance.get();
    result.record["newRecord"] = hud && hud->RecordPanel();  // set by the end of a run only
    // These systems are locals that are destroyed before engine, which was declared first, so they
    // are taken off while they still exist.
    engine.removeSystem(&input);
    engine.removeSystem(&bundles);
    engine.removeSystem(&display);
    return result;
}

// Returns the process exit code. The recording and the report are written before the comparison,
// so a run that differs from the expected one still leaves its files.
int Simulation::main(const std::vector<std::string>& args, bool verify) {
    // Looked for before parse, which would refuse it as an unknown option.
    if (std::find(args.begin(), args.end(), "--help") != args.end()) {
        std::fputs(usage(), stdout);
        return 0;
    }
    std::string error;
    auto parsed = parse(args, verify, error);
    if (!parsed) {
        std::fprintf(stderr, "tobrin %s: %s\n%s", verify ? "verify" : "sim", error.c_str(),
                     usage());
        return 2;
    }
    Options opt = *parsed;
    Log::setQuiet(true);
    // The lock object lives until main returns, so it spans the run and the writing of the files.
    std::optional<FolderLock> dataLock =
        GameBoot::OpenDataFolder(opt.dataDir, "tobrin-sim.log", error);
    if (!dataLock) {
        std::fprintf(stderr, "tobrin %s: %s\n", verify ? "verify" : "sim", error.c_str());
        return 1;
    }
    if (!opt.backendUrl.empty())
        FirebaseManager::settings().backendUrl = opt.backendUrl;
    // Has to be set before run, where the game is booted.
    DataManager::readOnly = verify;

    std::optional<InputRecording> replay;
    if (!opt.replay.empty()) {
        replay = InputRecording::load(opt.replay, error);
        if (!replay) {
            std::fprintf(stderr, "tobrin: the recording cannot be read: %s\n", error.c_str());
            return 2;
        }
        opt.seed = replay->seed;
        opt.seedGiven = true;
        opt.weekly = replay->weekly;
        // A positive length marks a run cut off by its frame count, so the replay stops at that
        // count and a death does not end it sooner. With length 0 the frames and untilDeath of the
        // options stand.
        if (replay->length > 0) {
            opt.frames = replay->length;
            opt.untilDeath = false;
        }
        if (replay->contentVersion != InputRecording::currentContentVersion())
            std::fprintf(stderr,
                         "tobrin: warning: the recording was made with other content (%s)\n",
                         replay->contentVersion.c_str());
    }
    // seedGiven stays false, so a weekly run still goes to the published seed and this number then
    // serves the shared random generator. The remainder keeps it from 0 to kGameSeedLimit - 1.
    if (!opt.seedGiven)
        opt.seed = static_cast<int32_t>(std::random_device{}() %
                                        static_cast<uint32_t>(BlockManager::kGameSeedLimit));

    const Result r = run(opt, replay ? &*replay : nullptr);
    // This return comes before the recording and the report are written, so a run with a seed
    // problem leaves neither.
    if (!r.problem.empty()) {
        std::fprintf(stderr, "tobrin: the weekly run cannot start: %s (no published seed)\n",
                     r.problem.c_str());
        return 2;
    }
    if (!opt.record.empty() && !r.recording.save(opt.record, error)) {
        std::fprintf(stderr, "tobrin: cannot write the recording: %s\n", error.c_str());
        return 1;
    }
    nlohmann::ordered_json report;
    report["deterministic"] = r.deterministic;
    if (!r.laterRuns.empty())
        report["session"] = r.laterRuns;  // the runs after the first, each as its own report
    report["timing"] = r.timing;
    report["record"] = r.record;
    const std::string text = report.dump(2) + "\n";
    if (!opt.report.empty()) {
        if (!Files::writeAtomic(opt.report, std::vector<uint8_t>(text.begin(), text.end()),
                                &error)) {
            std::fprintf(stderr, "tobrin: cannot write the report: %s\n", error.c_str());
            return 1;
        }
    }
    int code = 0;
    if (!opt.expect.empty()) {
        // The run is compared with a report written before (by sim, verify, the window or
        // --headless): every deterministic value must be the same.
        std::string why;
        // A file that cannot be read becomes a discarded value, as a failed parse does, so one
        // check below covers both.
        const auto bytes = Files::readAll(opt.expect, &why, InputRecording::kMaxBytes);
        const auto expected =
            bytes
                ? platform::parseJson<nlohmann::ordered_json>(
                      std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                      {}, &why)
                : nlohmann::ordered_json(nlohmann::detail::value_t::discarded);
        // The order of the tests matters: expected is const, and nlohmann json does not define
        // reading a missing key of a const object, so contains is asked first.
        if (expected.is_discarded() || !expected.is_object() ||
            !expected.contains("deterministic") || !expected["deterministic"].is_object()) {
            std::fprintf(stderr, "tobrin: the expected report cannot be read: %s%s\n",
                         opt.expect.c_str(), why.empty() ? "" : (": " + why).c_str());
            return 2;
        }
        const auto& want = expected["deterministic"];
        std::string differ;
        // Two passes, so that keys on either side count: the first names values that are unequal
        // or missing from the expected report, the second those found only there. Just top-level
        // keys are named, so a difference deep in the stats shows as "stats".
        for (const auto& [key, value] : r.deterministic.items())
            if (!want.contains(key) || want[key] != value)
                differ += (differ.empty() ? "" : ", ") + key;
        for (const auto& [key, value] : want.items())
            if (!r.deterministic.contains(key))
                differ += (differ.empty() ? "" : ", ") + key;
        // A session's later runs, each in every value.
        const nlohmann::ordered_json laterWanted =
            expected.contains("session") ? expected["session"] : nlohmann::ordered_json::array();
        const nlohmann::ordered_json laterPlayed = r.laterRuns;
        // Runs are compared in pairs only when the counts agree; an expected report without
        // "session" counts as having no later runs. Index 0 is named "run 2", since the first run
        // was compared above.
        if (laterWanted.size() != laterPlayed.size()) {
            differ += std::string(differ.empty() ? "" : ", ") + "the number of runs";
        } else {
            for (size_t i = 0; i < laterPlayed.size(); ++i)
                if (laterWanted[i] != laterPlayed[i])
                    differ +=
                        (differ.empty() ? "" : ", ") + std::string("run ") + std::to_string(i + 2);
        }
        if (!differ.empty()) {
            std::fprintf(stderr, "tobrin: the run differs from %s in: %s\n", opt.expect.c_str(),
                         differ.c_str());
            code = 1;
        }
    }
    // verify prints its result even when a report file was asked for; sim prints the whole report
    // only when none was, and otherwise a one-line summary.
    if (opt.report.empty() || verify) {
        if (verify) {
            std::printf("distance %.2f m\n%s\n", r.deterministic["distance"].get<double>(),
                        r.deterministic.dump(2).c_str());
            for (size_t i = 0; i < r.laterRuns.size(); ++i)
                std::printf("run %zu: seed %d, distance %.2f m\n", i + 2,
                            r.laterRuns[i]["seed"].get<int32_t>(),
                            r.laterRuns[i]["distance"].get<double>());
        } else
            std::fputs(text.c_str(), stdout);
    } else {
        std::printf("tobrin sim: seed %d, %llu frames, %.1f m, ended by %s; report in %s\n",
                    r.deterministic["seed"].get<int32_t>(),
                    static_cast<unsigned long long>(r.deterministic["frames"].get<uint64_t>()),
                    r.deterministic["distance"].get<double>(),
                    r.deterministic["ended"].get<std::string>().c_str(), opt.report.c_str());
    }
    return code;
}

}  // namespace tobrin
