/*
 * Plays the game frame by frame from a seed, without a player, and reports what happened. `main`
 * reads the options, locks the data folder, loads a recording if one is named, calls `run` and
 * writes the results. `run` builds the engine and the game, feeds them from the bot or the
 * recording, watches the game's singletons after each frame and sorts its findings into three
 * groups: what a replay must reproduce, frame times, and the saved record. Verifying takes the
 * same path with a recording as its input and prints the reproducible group.
 */
#include "boot/Simulation.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>

#include "boot/BlockReport.h"
#include "boot/Bot.h"
#include "boot/CommandLine.h"
#include "boot/GameBoot.h"
#include "core/CameraGroupTrack.h"
#include "core/GameManager.h"
#include "haptics/OWOTCPClient.h"
#include "level/BlockManager.h"
#include "platform/Bundle.h"
#include "platform/Display.h"
#include "platform/Engine.h"
#include "platform/Files.h"
#include "platform/Input.h"
#include "platform/InputScript.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Physics2D.h"
#include "platform/Random.h"
#include "player/InputFrame_Manager.h"
#include "player/PlayerController.h"
#include "powerups/PowerUpManager.h"
#include "services/DataManager.h"
#include "services/FirebaseManager.h"
#include "ui/HUD_Manager.h"

namespace tobrin {
using namespace platform;

namespace {

// Takes a copy to sort, so the caller's samples keep their frame order. The rank is rounded down
// and nothing is interpolated: for 100 samples and q = 0.99 it is 0.99 * 99 = 98.01, so the value
// at index 98 is returned.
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
           "                  [--record FILE] [--report FILE.json] [--backend URL] [--data-dir "
           "DIR]\n"
           "       tobrin verify --replay FILE [--report FILE.json] [--data-dir DIR]\n";
}

// Returns nothing and fills `error` at the first bad word. A repeated option overwrites the
// earlier value. Combinations are checked after the loop, so the order of the options does not
// matter.
std::optional<Simulation::Options> Simulation::parse(const std::vector<std::string>& args,
                                                     bool verify, std::string& error) {
    Options o;
    o.verify = verify;
    CommandLine words(args);
    while (const std::string* word = words.next()) {
        const std::string& a = *word;
        // Fetches the word after the current option. A null result means `error` is already
        // filled, so the branches below return without writing a message of their own.
        auto value = [&](const char* what) { return words.value(a, what, error); };
        const std::string* v = nullptr;
        if (a == "--seed") {
            if (!(v = value("a number")))
                return std::nullopt;
            if (!CommandLine::number(*v, o.seed)) {
                error = "--seed needs a 32-bit signed number, not \"" + *v + "\"";
                return std::nullopt;
            }
            // Kept apart from the number itself, so that every value, 0 included, can be asked
            // for; without the flag `main` draws a random seed.
            o.seedGiven = true;
        } else if (a == "--weekly") {
            o.weekly = true;
        } else if (a == "--frames") {
            if (!(v = value("a frame count")))
                return std::nullopt;
            if (!CommandLine::number(*v, o.frames) || o.frames == 0) {
                error = "--frames needs a positive whole number, not \"" + *v + "\"";
                return std::nullopt;
            }
        } else if (a == "--until-death") {
            // Adds a second way to stop; the frame limit still holds.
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
    // Set here for recordings that run to the death. One that stores its length switches this off
    // again in `main`.
    if (verify)
        o.untilDeath = true;
    return o;
}

// `replay` may be null and is only read during the call. The game is reached through static
// instances that may be missing, so each is checked for null before use.
Simulation::Result Simulation::run(const Options& opt, const InputRecording* replay) {
    Engine engine;  // fixed frames of 1/60 s
    Display display(1280, 720);
    auto source = std::make_unique<InputScript>();
    // Taken before the pointer is moved into Input: the move hands over ownership but leaves the
    // object where it is, so the bot can go on pressing keys through this reference.
    InputScript& keys = *source;
    Input input(std::move(source));
    BundleStore bundles(Paths::bundleFolder());
    engine.addSystem(&input);
    engine.addSystem(&bundles);
    engine.addSystem(&display);
    // Seeded before GameBoot is made, so that random numbers drawn while the game starts up
    // already come from the run's own sequence.
    Random::global().initState(opt.seed);
    DataManager::SetDevice(DataManager::Device::Windows);  // the keyboard player
    // This counter is static and would otherwise carry over from an earlier run in the same
    // process.
    OWOTCPClient::sensationsAsked = 0;
    GameBoot boot(engine, bundles);
    // The saved game record at the start and the end of the run. It depends on the data
    // folder, so it is never part of what a replay must reproduce.
    auto savedRecord = [] {
        const DataManager* data = DataManager::instance.get();
        return data ? data->firebaseGameData.toJson() : records::Json::object();
    };
    // Read after the game is built but before the first frame, so it shows the record as the run
    // found it.
    const records::Json startRecord = savedRecord();
    Bot bot(keys);
    BlockReport blockReport;

    std::vector<double> frameMs;
    std::vector<std::string> blocks;
    // Blocks already listed. An entry stays while its object lives, so a block that leaves the
    // container and returns is not listed twice.
    std::vector<Ref<GameObject>> seenBlocks;
    uint64_t frames = 0, runStart = 0;
    bool started = false, ended = false;
    int revives = 0;
    bool wasReviving = false;
    // Each power-up activated: when, where, how long it ran and how often it was picked again.
    struct PowerUpRun {
        std::string name;
        uint64_t frame = 0;
        // A negative `endTime` marks a run that is still open.
        double distance = 0, startTime = 0, endTime = -1;
        float lastTimer = 0;
        int repicks = 0;
    };
    std::vector<PowerUpRun> powerUpRuns;
    // Called once per frame. The first loop updates or closes the open runs, the second opens one
    // for each active power-up without an open run. A closed run is not reopened: the same
    // power-up activated later gets a new entry.
    auto trackPowerUps = [&](uint64_t frame) {
        PowerUpManager* pm = PowerUpManager::instance.get();
        const double now = Time::time();
        for (PowerUpRun& r : powerUpRuns) {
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
                // The timer normally counts down, so a rise means it was refilled by another pick:
                // 3.2 followed by 10 counts, 3.2 followed by 3.18 does not. The 0.01 margin
                // ignores tiny differences.
                if (a->timer > r.lastTimer + 0.01f)
                    ++r.repicks;
                r.lastTimer = a->timer;
            }
        }
        if (!pm)
            return;
        for (const ActivePowerUp& a : pm->activePowerUps) {
            const bool open = std::any_of(powerUpRuns.begin(), powerUpRuns.end(), [&](auto& r) {
                return r.name == a.powerUp.name && r.endTime < 0;
            });
            if (!open) {
                const GameManager* gm = GameManager::instance.get();
                // Starting `lastTimer` at the current timer keeps the first pick from being
                // counted as a repick.
                powerUpRuns.push_back({a.powerUp.name, frame, gm ? gm->stats.totalDistance : 0.0,
                                       now, -1, a.timer, 0});
            }
        }
    };
    for (; frames < opt.frames; ++frames) {
        // The bot chooses before the frame runs, so its keys are in place when the frame reads the
        // input.
        if (opt.bot)
            bot.decide();
        const auto t0 = std::chrono::steady_clock::now();
        engine.frame();
        frameMs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
        // Frame numbers in the report count from 1, while `frames` still holds the number of
        // frames finished before this one.
        trackPowerUps(frames + 1);
        GameManager* gm = GameManager::instance.get();
        if (!gm)
            continue;
        // Repeated after every frame, so that a manager that appears later, or one that reset its
        // flag, also gets the mode asked for.
        if (gm->weeklyRun != opt.weekly)
            gm->weeklyRun = opt.weekly;
        // Recording and playback both begin after the first frame that ends with the game running,
        // so input number n belongs to the same frame of the run in both.
        if (!started && gm->inGame) {
            started = true;
            runStart = frames + 1;
            InputFrame_Manager* rec = InputFrame_Manager::instance.get();
            if (rec && replay) {
                // The inputs must be in the container before playback is started.
                rec->inputFrameContainer.inputs = replay->frames;
                rec->PlayRecording();
            } else if (rec) {
                rec->StartRecording();
            }
        }
        // A revive is the change from an open menu to a closed one with the game running. Closing
        // the menu without going on is not counted.
        if (wasReviving && !gm->inRevivingMenu && gm->inGame)
            ++revives;
        wasReviving = gm->inRevivingMenu;
        if (BlockManager* b = BlockManager::instance.get(); b && b->blockContainer) {
            GameObject* c = b->blockContainer.get();
            // Names are added in the order the blocks are first seen, and by child order within
            // one frame.
            for (size_t i = 0; i < c->childCount(); ++i) {
                GameObject* block = c->child(i);
                if (std::find(seenBlocks.begin(), seenBlocks.end(), block) == seenBlocks.end()) {
                    seenBlocks.emplace_back(block);
                    blocks.push_back(block->name());
                }
            }
            // References to destroyed blocks read as null and are dropped, which keeps the search
            // above short on long runs.
            std::erase_if(seenBlocks, [](const Ref<GameObject>& r) { return !r; });
        }
        blockReport.observe(frames + 1);
        // The revive menu also stops play, so the run is not taken as over while that menu is
        // open; `started` rules out the frames before the run.
        if (started && !gm->inGame && !gm->inRevivingMenu) {
            ended = true;
            blockReport.death(gm->stats.fallDeaths > 0);
            ++frames;
            if (opt.untilDeath)
                break;
        }
    }

    Result result;
    GameManager* gm = GameManager::instance.get();
    const Stats stats = gm ? gm->stats : Stats();
    // Whatever goes in here must follow from the seed, the mode and the inputs. Clock times and
    // values from the data folder belong in the other two groups.
    auto& d = result.deterministic;
    d["seed"] = opt.seed;
    d["weekly"] = opt.weekly;
    d["frames"] = frames;
    d["runStartFrame"] = runStart;
    d["distance"] = stats.totalDistance;
    // A fall is named first when the counters show both kinds of death.
    d["ended"] =
        !ended ? "frame limit"
               : (stats.fallDeaths > 0 ? "fall" : (stats.hordeDeaths > 0 ? "horde" : "other"));
    d["stats"] = stats.toJson();
    d["coins"] = stats.coinsPicked;
    d["gems"] = stats.gemsPicked;
    d["blocks"] = blocks;
    d["blockTable"] = blockReport.table();
    d["blockPath"] = blockReport.path();
    d["powerUps"] = nlohmann::ordered_json::array();
    for (const PowerUpRun& r : powerUpRuns) {
        // A power-up still active at the end is measured up to now and marked by `endedInRun` =
        // false. Seconds are rounded to hundredths: 7.3549 becomes 735.49, then 735, then 7.35.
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
    d["revives"] = revives;
    d["haptics"] = OWOTCPClient::sensationsAsked;
    d["saves"] = DataManager::instance ? DataManager::instance->gameSavesDone : 0;
    double sum = 0;
    for (double ms : frameMs)
        sum += ms;
    result.timing["frameMsMean"] =
        frameMs.empty() ? 0.0 : sum / static_cast<double>(frameMs.size());
    result.timing["frameMsP50"] = percentile(frameMs, 0.5);
    result.timing["frameMsP99"] = percentile(frameMs, 0.99);
    result.recording.seed = opt.seed;
    result.recording.weekly = opt.weekly;
    result.recording.contentVersion = InputRecording::currentContentVersion();
    // A run cut off by the limit stores its frame count, so a replay stops at the same frame. 0
    // stands for a run that ended by itself and leaves the replay's own stop settings in force.
    result.recording.length = ended ? 0 : frames;
    if (InputFrame_Manager* rec = InputFrame_Manager::instance.get())
        result.recording.frames = replay ? replay->frames : rec->inputFrameContainer.inputs;
    result.record["start"] = startRecord;
    result.record["end"] = savedRecord();
    const HUD_Manager* hud = HUD_Manager::instance.get();
    result.record["newRecord"] = hud && hud->recordPanel;  // set by the end of a run only
    // The engine was declared first and so is destroyed last. It has to let go of these systems
    // before they go out of scope.
    engine.removeSystem(&input);
    engine.removeSystem(&bundles);
    engine.removeSystem(&display);
    return result;
}

// Returns 2 for bad arguments or an unreadable recording, 1 when the data folder cannot be opened
// or an output file cannot be written, and 0 once the run is done, however it ended.
int Simulation::main(const std::vector<std::string>& args, bool verify) {
    std::string error;
    auto parsed = parse(args, verify, error);
    if (!parsed) {
        std::fprintf(stderr, "tobrin %s: %s\n%s", verify ? "verify" : "sim", error.c_str(),
                     usage());
        return 2;
    }
    Options opt = *parsed;
    Log::setQuiet(true);
    // Held until `main` returns, so the lock covers the run as well as the writing of its results.
    std::optional<FolderLock> dataLock =
        GameBoot::OpenDataFolder(opt.dataDir, "tobrin-sim.log", error);
    if (!dataLock) {
        std::fprintf(stderr, "tobrin %s: %s\n", verify ? "verify" : "sim", error.c_str());
        return 1;
    }
    // Has to be set before `run`, which creates the game.
    if (!opt.backendUrl.empty())
        FirebaseManager::settings().backendUrl = opt.backendUrl;

    std::optional<InputRecording> replay;
    if (!opt.replay.empty()) {
        replay = InputRecording::load(opt.replay, error);
        if (!replay) {
            std::fprintf(stderr, "tobrin: the recording cannot be read: %s\n", error.c_str());
            return 2;
        }
        // The recording's seed and mode win over the command line: its inputs fit only the course
        // they were played on. With `--seed 7` and a recording made with 42, the run uses 42.
        opt.seed = replay->seed;
        opt.seedGiven = true;
        opt.weekly = replay->weekly;
        if (replay->length > 0) {
            opt.frames = replay->length;
            opt.untilDeath = false;
        }
        // Different content only brings a warning; the run goes on, though it may take another
        // course than the recorded one.
        if (replay->contentVersion != InputRecording::currentContentVersion())
            std::fprintf(stderr,
                         "tobrin: warning: the recording was made with other content (%s)\n",
                         replay->contentVersion.c_str());
    }
    // The unsigned draw is reinterpreted as signed, so 4294967295 becomes -1. The report and the
    // recording both carry the seed, so a random run can be repeated.
    if (!opt.seedGiven)
        opt.seed = static_cast<int32_t>(std::random_device{}());

    const Result r = run(opt, replay ? &*replay : nullptr);
    // Saved before the report, so a failure here ends the command without a report.
    if (!opt.record.empty() && !r.recording.save(opt.record, error)) {
        std::fprintf(stderr, "tobrin: cannot write the recording: %s\n", error.c_str());
        return 1;
    }
    nlohmann::ordered_json report;
    report["deterministic"] = r.deterministic;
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
    // Verify prints even when a report file is written, and leaves out the timing and the saved
    // record, which may differ between two equal runs.
    if (opt.report.empty() || verify) {
        if (verify)
            std::printf("distance %.2f m\n%s\n", r.deterministic["distance"].get<double>(),
                        r.deterministic.dump(2).c_str());
        else
            std::fputs(text.c_str(), stdout);
    } else {
        // The frame count is cast because `uint64_t` is not `unsigned long long` on every
        // platform, and `%llu` needs exactly that type.
        std::printf("tobrin sim: seed %d, %llu frames, %.1f m, ended by %s; report in %s\n",
                    opt.seed,
                    static_cast<unsigned long long>(r.deterministic["frames"].get<uint64_t>()),
                    r.deterministic["distance"].get<double>(),
                    r.deterministic["ended"].get<std::string>().c_str(), opt.report.c_str());
    }
    return 0;
}

}  // namespace tobrin
