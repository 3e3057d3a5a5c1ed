#include "app/GameApp.h"

#include "app/Bot.h"
#include "platform/input/InputOverride.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <random>
#include <string_view>

#include "app/CommandLine.h"
#include "app/GameBoot.h"
#include "app/GameScene.h"
#include "app/MenuScript.h"
#include "app/Simulation.h"
#include "boot/AssetBundle_Manager.h"
#include "boot/InputRecording.h"
#include "boot/PreLoad_Manager.h"
#include "core/GameManager.h"
#include "haptics/OWOTCPClient.h"
#include "level/BlockManager.h"
#include "platform/audio/AudioSystem.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/input/InputScript.h"
#include "platform/io/Bundle.h"
#include "platform/io/Files.h"
#include "platform/io/Paths.h"
#include "platform/render/Display.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiSystem.h"
#include "platform/window/SdlWindow.h"
#include "player/InputFrame_Manager.h"
#include "services/DataManager.h"
#include "services/FirebaseManager.h"
#include "ui/HUD_Manager.h"
#include "ui/SocialMenus.h"

namespace tobrin {
using namespace platform;

namespace {

constexpr uint64_t kDefaultHeadlessFrames = 600;
constexpr int kFrameCap = 60;
constexpr uint64_t kDefaultScreenshotFrames = 120;
constexpr uint64_t kBotRestartWait = 90;  // frames the bot looks at the game-over screen
constexpr uint64_t kScriptFrameLimit = 200000;
// A menu screenshot: frames for the menus to be built (or the run to go), then for the
// menu's opening animation.
constexpr uint64_t kMenuSettle = 150;
constexpr uint64_t kRunSettle = 240;
constexpr uint64_t kMenuAnimation = 60;

// Presses a menu's button by object name during the frame's update, as a player's press
// lands: the bot's Restart and Play between the runs of a session.
class MenuPress : public Component {
public:
    PLATFORM_COMPONENT(MenuPress, Component)

    std::string pending;
    bool pressed = false;  // the last request found its button
    void update() override {
        pressed = false;
        if (pending.empty())
            return;
        if (Engine* engine = Engine::current())
            if (UiSelectable* c = UiSystem::findReachable(engine->scenes(), pending)) {
                UiSystem::press(c);
                pressed = true;
            }
        pending.clear();
    }
};

bool parseSize(const std::string& text, int& w, int& h) {
    const size_t x = text.find('x');
    if (x == std::string::npos)
        return false;
    if (!CommandLine::number(text.substr(0, x), w) || !CommandLine::number(text.substr(x + 1), h))
        return false;
    return w >= 160 && h >= 120 && w <= 7680 && h <= 4320;
}

// The language a fresh data folder starts in follows the desktop's locale.
void chooseLocale(const std::string& language) {
    const char* locale = language == "Spanish" ? "es_ES.UTF-8" : "en_US.UTF-8";
    setenv("LANGUAGE", language == "Spanish" ? "es" : "en", 1);
    setenv("LC_ALL", locale, 1);
    setenv("LC_MESSAGES", locale, 1);
    setenv("LANG", locale, 1);
}

// ---- The expansion-file loader (Android) ----
// Runs in an engine of its own before the game's, so that it adds no frame to the game's
// count. -1: the expansion file is present, boot the game (from the bundles it holds when
// `bundleRoot` is set); otherwise the exit code.
int RunExpansionLoader(SdlWindow* window, Display& display, std::string& bundleRoot) {
    std::unique_ptr<FrameClock> clock;
    if (window)
        clock = std::make_unique<PacedFixedClock>(kFrameCap);
    else
        clock = std::make_unique<FixedFrameClock>();
    Engine loader(std::move(clock));
    std::unique_ptr<InputSource> source;
    if (window)
        source = window->createInput();
    else
        source = std::make_unique<InputScript>();
    Input input(std::move(source));
    UiSystem ui;
    loader.addSystem(&input);
    loader.addSystem(&ui);
    loader.addSystem(&display);
    loader.scenes().createScene("PreLoad");
    bool present = false;
    PreLoad_Manager* pre = GameObject::create("PreLoad_Manager")->addComponent<PreLoad_Manager>();
    pre->loadScene = [&present](const std::string&) { present = true; };
    int code = -1;
    while (!present) {
        loader.frame();
        if (present)
            break;
        const PreLoad_Manager::State state = pre->state;
        if (state == PreLoad_Manager::State::Failed && !window) {
            const UiText* line = pre->loadText.get();
            std::fprintf(stderr, "tobrin: the expansion file could not be downloaded: %s\n",
                         line ? line->text.c_str() : "failed");
            code = 1;
            break;
        }
        if (loader.quitRequested()) {
            // The countdown after a download ends the program; so does a closed window.
            code = state == PreLoad_Manager::State::Quitting ? 0 : 1;
            break;
        }
    }
    if (present)
        bundleRoot = pre->bundleRoot;
    for (EngineSystem* system : std::initializer_list<EngineSystem*>{&input, &ui, &display})
        loader.removeSystem(system);
    return code;
}
// ---- end of the expansion-file loader ----

}  // namespace

bool GameApp::IsRunMenu(const std::string& menu) {
    for (std::string_view m :
         {"Game HUD", "Pause Menu", "Revive Menu", "Game Over Menu", "Simple Shop Menu"})
        if (menu == m)
            return true;
    return false;
}

std::string GameApp::RecordingPath(const std::string& file, int run) {
    if (run <= 1)
        return file;
    const std::string suffix = "-" + std::to_string(run);
    const size_t slash = file.find_last_of('/');
    const size_t dot = file.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
        dot == (slash == std::string::npos ? 0 : slash + 1))
        return file + suffix;
    return file.substr(0, dot) + suffix + file.substr(dot);
}

const char* GameApp::usage() {
    return "usage: tobrin sim ... | tobrin verify ... (tobrin sim --help)\n"
           "       tobrin [--headless] [--frames N] [--seed S] [--data-dir DIR]\n"
           "              [--screenshot FILE.png [--title]] [--overlay] [--bot [--runs N]] "
           "[--device KIND]\n"
           "              [--record FILE] [--report FILE] [--backend URL] [--time-url URL]\n"
           "              [--vest HOST[:PORT]] [--size WxH] [--script FILE]\n"
           "              [--menu NAME [--language English|Spanish]] [--obb-url URL] [--help]\n"
           "  --headless      no window: step fixed frames of 1/60 s and print a summary\n"
           "  --frames N      stop after N frames (headless default 600)\n"
           "  --screenshot F  write the last frame to the PNG file F (default 120 frames)\n"
           "  --title         with --screenshot: boot as a player does, through the intro\n"
           "                  cutscene and the title screen\n"
           "  --overlay       show the development overlay with the frame-time panel\n"
           "  --bot           the autoplay bot plays the run (demos and screenshots)\n"
           "  --runs N        with --bot: restart after each game over until N runs\n"
           "  --record FILE   write the session's input recording to FILE (every run, with\n"
           "                  the restarts) and each later run's alone to FILE-2, FILE-3, ...\n"
           "                  (replay with tobrin verify --replay FILE)\n"
           "  --report FILE   write the runs' deterministic reports (as tobrin verify)\n"
           "  --backend URL   database and accounts address (e.g. http://127.0.0.1:8787/)\n"
           "  --time-url URL  server time-stamp address\n"
           "  --device KIND   play as device KIND: editor, android, iphone or windows (default)\n"
           "  --vest HOST[:PORT]  connect to the haptic vest's companion application at start\n"
           "                  (default port 54010)\n"
           "  --seed S        the first run's game seed, as its game-over screen shows it\n"
           "                  (32-bit signed; default a fresh one)\n"
           "  --data-dir DIR  per-user data folder (default: $XDG_DATA_HOME/tobrin)\n"
           "  --size WxH      the window's size in pixels (default 1280x720)\n"
           "  --script FILE   walk the menus as FILE says, from the main menu (with --bot: over\n"
           "                  the bot's runs); exits 1 with the line that failed when an\n"
           "                  expectation does not hold\n"
           "  --menu NAME     with --screenshot: open the menu NAME (a run's menus during a bot\n"
           "                  run, \"Game Over Menu\" after its end) and take the picture\n"
           "  --language L    English or Spanish: the language a fresh --data-dir starts in\n"
           "  --obb-url URL   with --device android: where the expansion file is downloaded from\n"
           "                  when the data folder does not hold it (https or this machine)\n"
           "  --help          this text\n";
}

std::optional<GameApp::Options> GameApp::parse(const std::vector<std::string>& args,
                                               std::string& error) {
    Options o;
    CommandLine words(args);
    while (const std::string* word = words.next()) {
        const std::string& a = *word;
        auto value = [&](const char* what) { return words.value(a, what, error); };
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--overlay") {
            o.overlay = true;
        } else if (a == "--title") {
            o.title = true;
        } else if (a == "--bot") {
            o.bot = true;
        } else if (a == "--runs") {
            const std::string* v = value("a run count");
            if (!v)
                return std::nullopt;
            if (!CommandLine::number(*v, o.runs) || o.runs < 1) {
                error = "--runs needs a positive whole number, not \"" + *v + "\"";
                return std::nullopt;
            }
        } else if (a == "--record" || a == "--report") {
            const std::string* v = value("a file");
            if (!v)
                return std::nullopt;
            if (v->empty()) {
                error = a + " needs a file";
                return std::nullopt;
            }
            (a == "--record" ? o.record : o.report) = *v;
        } else if (a == "--backend" || a == "--time-url") {
            const std::string* v = value("an address");
            if (!v)
                return std::nullopt;
            if (v->empty()) {
                error = a + " needs an address";
                return std::nullopt;
            }
            (a == "--backend" ? o.backendUrl : o.timeUrl) = *v;
        } else if (a == "--device") {
            const std::string* v = value("a device kind");
            if (!v)
                return std::nullopt;
            DataManager::Device d;
            if (!DataManager::ParseDevice(*v, d)) {
                error = "--device needs editor, android, iphone or windows, not \"" + *v + "\"";
                return std::nullopt;
            }
            o.device = *v;
        } else if (a == "--vest") {
            const std::string* v = value("HOST[:PORT]");
            if (!v)
                return std::nullopt;
            std::string why;
            if (!OWOTCPClient::parseAddress(*v, o.vestHost, o.vestPort, why)) {
                error = "--vest needs HOST[:PORT]: " + why;
                return std::nullopt;
            }
        } else if (a == "--screenshot") {
            const std::string* v = value("a PNG file");
            if (!v)
                return std::nullopt;
            if (v->empty()) {
                error = "--screenshot needs a PNG file";
                return std::nullopt;
            }
            o.screenshot = *v;
        } else if (a == "--frames") {
            const std::string* v = value("a frame count");
            uint64_t n = 0;
            if (!v)
                return std::nullopt;
            if (!CommandLine::number(*v, n)) {
                error = "--frames needs a whole number, not \"" + *v + "\"";
                return std::nullopt;
            }
            o.frames = n;
        } else if (a == "--seed") {
            const std::string* v = value("a number");
            if (!v)
                return std::nullopt;
            if (!CommandLine::number(*v, o.seed)) {
                error = "--seed needs a 32-bit signed number, not \"" + *v + "\"";
                return std::nullopt;
            }
            o.seedGiven = true;
        } else if (a == "--size") {
            const std::string* v = value("WxH");
            if (!v)
                return std::nullopt;
            if (!parseSize(*v, o.width, o.height)) {
                error = "--size needs WxH (160x120 to 7680x4320), not \"" + *v + "\"";
                return std::nullopt;
            }
        } else if (a == "--script" || a == "--menu") {
            const std::string* v = value(a == "--script" ? "a file" : "a menu name");
            if (!v)
                return std::nullopt;
            if (v->empty()) {
                error = a + (a == "--script" ? " needs a file" : " needs a menu name");
                return std::nullopt;
            }
            (a == "--script" ? o.script : o.menu) = *v;
        } else if (a == "--language") {
            const std::string* v = value("English or Spanish");
            if (!v)
                return std::nullopt;
            if (*v != "English" && *v != "Spanish") {
                error = "--language needs English or Spanish, not \"" + *v + "\"";
                return std::nullopt;
            }
            o.language = *v;
        } else if (a == "--obb-url") {
            const std::string* v = value("an address");
            if (!v)
                return std::nullopt;
            if (v->empty()) {
                error = "--obb-url needs an address";
                return std::nullopt;
            }
            o.obbUrl = *v;
        } else if (a == "--data-dir") {
            const std::string* v = value("a folder");
            if (!v)
                return std::nullopt;
            if (v->empty()) {
                error = "--data-dir needs a folder";
                return std::nullopt;
            }
            o.dataDir = *v;
        } else {
            error = "unknown option \"" + a + "\"";
            return std::nullopt;
        }
    }
    if (!o.screenshot.empty() && o.headless) {
        error = "--screenshot needs a window, not --headless";
        return std::nullopt;
    }
    if (!o.menu.empty() && o.screenshot.empty()) {
        error = "--menu needs --screenshot";
        return std::nullopt;
    }
    if (!o.script.empty() && !o.menu.empty()) {
        error = "--script takes its own pictures, without --menu";
        return std::nullopt;
    }
    return o;
}

int GameApp::main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "sim" || args[0] == "verify"))
        return Simulation::main(std::vector<std::string>(args.begin() + 1, args.end()),
                                args[0] == "verify");
    std::string error;
    std::optional<Options> parsed = parse(args, error);
    if (!parsed) {
        std::fprintf(stderr, "tobrin: %s (try --help)\n", error.c_str());
        return 2;
    }
    Options opt = *parsed;
    if (opt.help) {
        std::fputs(usage(), stdout);
        return 0;
    }
    // Held until the program ends, so that a second one never writes the same files.
    std::optional<FolderLock> dataLock = GameBoot::OpenDataFolder(opt.dataDir, "tobrin.log", error);
    if (!dataLock) {
        std::fprintf(stderr, "tobrin: %s\n", error.c_str());
        return 1;
    }
    Log::info("tobrin starting");
    if (!opt.language.empty())
        chooseLocale(opt.language);
    std::optional<MenuScript> walk;
    if (!opt.script.empty()) {
        walk = MenuScript::load(opt.script, error);
        if (!walk) {
            std::fprintf(stderr, "tobrin: %s\n", error.c_str());
            return 2;
        }
    }
    // A run's menu is pictured during a run the bot plays.
    const bool runMenu = !opt.menu.empty() && IsRunMenu(opt.menu);
    if (runMenu)
        opt.bot = true;
    // The window lands in the main menu; the bot's demos, headless runs and pictures of a run
    // play at once.
    const bool toMenus = (!opt.script.empty() && !opt.bot) || (!opt.menu.empty() && !runMenu) ||
                         (!opt.headless && !opt.bot && (opt.screenshot.empty() || opt.title));

    if (!opt.backendUrl.empty())
        FirebaseManager::settings().backendUrl = opt.backendUrl;
    if (!opt.timeUrl.empty())
        FirebaseManager::settings().timeUrl = opt.timeUrl;
    if (!opt.device.empty()) {
        DataManager::Device d;
        DataManager::ParseDevice(opt.device, d);
        DataManager::SetDevice(d);
    }
    GameScene::registerComponentTypes();
    std::unique_ptr<SdlWindow> window;
    if (!opt.headless) {
        window = SdlWindow::open("Tobrin", opt.width, opt.height,
                                 SdlWindow::Options{false, opt.overlay});
        if (!window && !opt.screenshot.empty()) {
            std::fprintf(stderr, "tobrin: no window could be opened for --screenshot\n");
            return 1;
        }
        if (!window) {
            Log::warning("no window could be opened: running headless");
            opt.headless = true;
        }
    }
    // Only the windowed game sizes its bundle level to the machine: a headless run replays
    // alike everywhere.
    AssetBundle_Manager::chooseLevelAtBoot = window != nullptr;
    std::unique_ptr<Display> headlessDisplay;
    if (!window)
        headlessDisplay = std::make_unique<Display>(opt.width, opt.height);
    Display& display = window ? static_cast<Display&>(*window) : *headlessDisplay;

    // ---- The expansion-file loader (Android) ----
    if (!opt.obbUrl.empty())
        PreLoad_Manager::settings().androidObbServerLink = opt.obbUrl;
    if (DataManager::GetDevice() == DataManager::Device::Android) {
        std::string bundleRoot;
        const int loaderExit = RunExpansionLoader(window.get(), display, bundleRoot);
        if (loaderExit >= 0) {
            Log::info("tobrin stopping");
            return loaderExit;
        }
        if (!bundleRoot.empty())
            Paths::setStreamingAssets(bundleRoot);
    }
    // ---- end of the expansion-file loader ----

    std::unique_ptr<FrameClock> clock;
    if (opt.headless)
        clock = std::make_unique<FixedFrameClock>();
    else
        clock = std::make_unique<PacedFixedClock>(kFrameCap);
    Engine engine(std::move(clock));
    // The seed is the first run's game seed, the one its game-over screen shows.
    const int32_t seed =
        opt.seedGiven ? opt.seed
                      : static_cast<int32_t>(std::random_device{}() %
                                             static_cast<uint32_t>(BlockManager::kGameSeedLimit));
    Random::global().initState(seed);
    BlockManager::firstRunSeed = seed;

    // Input first: every later step of the frame reads the same input.
    // The bot presses scripted keys; the window still shows the run.
    auto script = std::make_unique<InputScript>();
    InputScript* botKeys = script.get();
    std::unique_ptr<InputSource> source;
    if (!window)
        source = std::move(script);
    else if (opt.bot || walk)
        source = std::make_unique<InputOverride>(window->createInput(), std::move(script));
    else
        source = window->createInput();
    Input input(std::move(source));
    std::optional<Bot> bot;
    if (opt.bot)
        bot.emplace(*botKeys);
    UiSystem ui;
    if (walk)
        walk->onScreenshot = [&window](const std::string& file) {
            if (!window)
                return false;
            window->requestScreenshot(file);
            return true;
        };
    // The run's pause key and the controller's Start press the pause button (or, in the pause
    // menu, its way back); Escape does too where no menu marks a way back.
    for (Key k : {Key::P, Key::Escape, Key::PadStart})
        UiSystem::bindKey(k, {"pauseButton", "resumeButton"});
    std::unique_ptr<AudioSystem> audio = AudioSystem::open(opt.headless);
    BundleStore bundles(Paths::bundleFolder());
    engine.addSystem(&input);
    engine.addSystem(&ui);
    engine.addSystem(&bundles);
    engine.addSystem(audio.get());
    engine.addSystem(&display);

    // A player's window opens with the intro cutscene and the title; demos, scripts and
    // pictures go straight to the game scene.
    const bool title = window && !opt.bot && opt.script.empty() && opt.menu.empty() &&
                       (opt.screenshot.empty() || opt.title);
    GameBoot boot(engine, bundles, title);
    if (!opt.vestHost.empty()) {
        // Until the OWO menu lets the player type the address, the command line gives it.
        GameObject* vest = GameObject::create("OWOTCPClient");
        engine.scenes().dontDestroyOnLoad(vest);
        auto* owo = vest->addComponent<OWOTCPClient>();
        owo->port = opt.vestPort;
        owo->Connect(opt.vestHost);
    }
    MenuPress* presses = nullptr;
    if (opt.runs > 1) {
        GameObject* g = GameObject::create("Menu Presses");
        engine.scenes().dontDestroyOnLoad(g);
        presses = g->addComponent<MenuPress>();
    }
    // Set before the game scene's start ends (it waits for the start checks), again after a
    // reload of the scene (a sign-out).
    Ref<GameManager> menusSetFor;
    auto landInMenus = [&] {
        GameManager* gm = GameManager::instance.get();
        if (toMenus && gm && gm != menusSetFor) {
            gm->autoPlay = false;
            menusSetFor = gm;
        }
    };
    landInMenus();

    uint64_t frames = opt.frames.value_or(
        !opt.screenshot.empty() ? kDefaultScreenshotFrames
                                : (opt.headless ? kDefaultHeadlessFrames : UINT64_MAX));
    // A script or a menu picture ends when it is done.
    if (walk || !opt.menu.empty())
        frames = opt.frames.value_or(kScriptFrameLimit);
    MenuScript::State walkState = MenuScript::State::Running;
    // The menu picture: when the menu was opened, and whether it could be.
    uint64_t menuOpenedAt = 0, menuReadySince = 0;
    bool menuFailed = false;
    uint64_t ran = 0;
    // Each run of the session is recorded on its own (the first in FILE, the next ones in
    // FILE-2, FILE-3, ...), from the frame after it began, as `tobrin sim` does: every one
    // replays with `tobrin verify`.
    int runNumber = 0;
    std::optional<RunWatch> watch(std::in_place);
    std::optional<nlohmann::ordered_json> firstReport;
    std::vector<nlohmann::ordered_json> laterReports;
    auto takeReport = [&] {  // the watched run's report, first or later in the session
        const GameManager* gm = GameManager::instance.get();
        auto r = watch->report(gm ? gm->gameSeed : seed, gm && gm->weeklyRun, ran);
        if (!firstReport)
            firstReport = std::move(r);
        else
            laterReports.push_back(std::move(r));
    };
    InputRecording recorded;  // the run being played
    InputRecording session;   // the session's first run, with the later ones in its session
    // A return to the main menu ends the session: the next run, started from the menu, begins
    // a new one in its own file (FILE-N as that run is numbered), with its restarts after it.
    int sessionFirstRun = 1;
    // The Restart and Play presses are kept as frames after the session's first run began, so
    // that a session begun from the main menu at any time replays from a fresh start.
    uint64_t sessionStart = 0;
    int32_t menuReturnsSeen = 0;
    bool sessionEnded = false;
    // The Restart and Play presses before the next run, as engine frames.
    int restartsSeen = 0;
    uint64_t restartFrame = 0, playFrame = 0, endedAt = 0;
    bool sawStill = false;
    auto saveRecording = [&](bool ended) {
        InputFrame_Manager* rec = InputFrame_Manager::instance.get();
        if (opt.record.empty() || runNumber == 0 || !rec)
            return;
        recorded.contentVersion = InputRecording::currentContentVersion();
        recorded.frames = rec->inputFrameContainer.inputs;
        // Only the first run's frame count means the same in a fresh replay; a later run that
        // was cut short replays until it ends.
        recorded.length = ended || runNumber > 1 ? 0 : ran;
        std::string why;
        if (runNumber != sessionFirstRun &&
            !recorded.save(RecordingPath(opt.record, runNumber), why))
            std::fprintf(stderr, "tobrin: cannot write the recording: %s\n", why.c_str());
        // The session's file holds the whole session: it replays every run, restarts included.
        if (runNumber == sessionFirstRun)
            session = recorded;
        else if (!session.session.empty())
            session.session.back().frames = recorded.frames;
        session.length = ended ? 0 : ran;
        if (!session.save(RecordingPath(opt.record, sessionFirstRun), why))
            std::fprintf(stderr, "tobrin: cannot write the recording: %s\n", why.c_str());
        rec->inputFrameState = InputFrame_Manager::InputFrameState::None;
    };
    while (ran < frames && !engine.quitRequested()) {
        if (window && !opt.screenshot.empty() && ran + 1 == frames)
            window->requestScreenshot(opt.screenshot);
        landInMenus();
        if (walk && walkState == MenuScript::State::Running) {
            walkState = walk->beforeFrame(*botKeys, engine.scenes());
            if (walkState != MenuScript::State::Running)
                break;
        }
        if (!opt.menu.empty() && !menuFailed) {
            GameManager* gm = GameManager::instance.get();
            HUD_Manager* hud = HUD_Manager::instance.get();
            // Ready: the menus built, or the run going for a few seconds.
            const bool ready = hud && gm && (runMenu ? gm->inGame : !gm->inGame);
            menuReadySince = ready ? (menuReadySince ? menuReadySince : ran + 1) : 0;
            const uint64_t settle = runMenu ? kRunSettle : kMenuSettle;
            if (!menuOpenedAt && menuReadySince && ran + 1 >= menuReadySince + settle) {
                bool opened = false;
                if (opt.menu == "Game Over Menu") {
                    gm->EndGame();  // after the run's end, with its figures
                    opened = true;
                } else {
                    // A first start offers the day's reward over the hub: a picture of another
                    // menu is taken without it.
                    if (!runMenu && opt.menu != "Daily Reward Menu" && hud->dailyRewardState)
                        hud->DailyRewardState(false);
                    // The vest's menu is reached from the options, over them.
                    if (opt.menu == "OWO Menu")
                        hud->OptionsState(true);
                    opened = hud->Menu(opt.menu) && hud->MenuState(opt.menu, true);
                    // As the player meets them: the own profile, and the mini panel with a
                    // pop-up in it (the registration).
                    if (opened && opt.menu == "Profile Menu")
                        hud->ProfileToLoad("");
                    if (opened && opt.menu == "Mini Panel")
                        mini_panel::SummonRegister();
                }
                if (!opened) {
                    std::fprintf(stderr, "tobrin: there is no menu \"%s\" to open\n",
                                 opt.menu.c_str());
                    menuFailed = true;
                    break;
                }
                menuOpenedAt = ran + 1;
            }
            if (menuOpenedAt && ran + 1 == menuOpenedAt + kMenuAnimation)
                window->requestScreenshot(opt.screenshot);
            if (menuOpenedAt && ran + 1 > menuOpenedAt + kMenuAnimation + 2)
                break;
        }
        if (bot) {
            bot->decide();
            // --runs: the bot restarts after a game over and presses Play, as a player would:
            // on the game-over menu's restart button, then on the in-game Play button.
            GameManager* gm = GameManager::instance.get();
            HUD_Manager* hud = HUD_Manager::instance.get();
            if (presses && gm && hud && runNumber < opt.runs && !gm->inGame) {
                if (endedAt && restartFrame < endedAt && ran >= endedAt + kBotRestartWait)
                    presses->pending = "restartButton";
                else if (restartFrame > endedAt && hud->PlayButtonInteractable() &&
                         Time::timeScale() == 0)
                    presses->pending = "playButton";
            }
        }
        engine.frame();
        ++ran;
        if (GameManager* gm = GameManager::instance.get();
            gm && gm->mainMenuReturns != menuReturnsSeen) {
            menuReturnsSeen = gm->mainMenuReturns;
            sessionEnded = true;
        }
        if (GameManager* gm = GameManager::instance.get()) {
            if (gm->restartsAsked != restartsSeen) {
                restartsSeen = gm->restartsAsked;
                restartFrame = ran;
                playFrame = 0;
                sawStill = false;
            } else if (restartFrame && !playFrame) {
                if (Time::timeScale() == 0)
                    sawStill = true;
                else if (sawStill)
                    playFrame = ran;
            }
        }
        if (!watch)
            watch.emplace();
        const bool wasEnded = watch->ended();
        if (watch->afterFrame(ran)) {
            ++runNumber;
            if (sessionEnded) {
                sessionFirstRun = runNumber;
                session = InputRecording();
                sessionEnded = false;
            }
            if (runNumber == sessionFirstRun)
                sessionStart = ran;
            GameManager* gm = GameManager::instance.get();
            recorded = InputRecording();
            recorded.seed = gm ? gm->gameSeed : seed;
            recorded.weekly = gm && gm->weeklyRun;
            recorded.allowance = watch->allowance();
            if (runNumber > sessionFirstRun)
                session.session.push_back({restartFrame - sessionStart,
                                           playFrame - sessionStart,
                                           recorded.seed,
                                           {},
                                           recorded.allowance});
            if (InputFrame_Manager* rec = InputFrame_Manager::instance.get();
                rec && !opt.record.empty())
                rec->StartRecording();
        }
        if (watch->ended() && !wasEnded) {
            takeReport();
            saveRecording(true);
            endedAt = ran;
            watch.reset();  // the next run is watched afresh
        }
    }
    if (watch && watch->started()) {
        takeReport();
        saveRecording(false);
    }
    if (!opt.report.empty()) {
        nlohmann::ordered_json report;
        report["deterministic"] = firstReport ? *firstReport : watch->report(seed, false, ran);
        if (!laterReports.empty())
            report["session"] = laterReports;
        const std::string text = report.dump(2) + "\n";
        std::string why;
        if (!Files::writeAtomic(opt.report, std::vector<uint8_t>(text.begin(), text.end()), &why))
            std::fprintf(stderr, "tobrin: cannot write the report: %s\n", why.c_str());
    }

    std::printf("tobrin run\n");
    std::printf("  mode          %s\n", opt.headless ? "headless" : "window");
    std::printf("  seed          %d\n", seed);
    std::printf("  frames        %llu\n", static_cast<unsigned long long>(ran));
    std::printf("  game time     %.2f s\n", engine.time().time);
    boot.printSummary(stdout);
    std::printf("  data folder   %s\n", Paths::dataFolder().c_str());
    std::printf("  live objects  %zu\n", Object::liveCount());
    if (!opt.screenshot.empty())
        std::printf("  screenshot    %s\n",
                    window->screenshotWritten() ? opt.screenshot.c_str() : "not written");
    if (walk)
        std::printf("  script        %s (%zu lines)\n",
                    walkState == MenuScript::State::Passed   ? "passed"
                    : walkState == MenuScript::State::Failed ? "failed"
                                                             : "not finished",
                    walk->lineCount());
    bool ok = (opt.screenshot.empty() || window->screenshotWritten()) && !menuFailed;
    if (walk && walkState != MenuScript::State::Passed) {
        std::fprintf(stderr, "tobrin: script %s\n",
                     walkState == MenuScript::State::Failed
                         ? walk->failure().c_str()
                         : (opt.script + ": the frame limit came before its end").c_str());
        ok = false;
    }
    UiSystem::clearKeyBindings();
    for (EngineSystem* system :
         std::initializer_list<EngineSystem*>{&input, &ui, &bundles, audio.get(), &display})
        engine.removeSystem(system);
    Log::info("tobrin stopping");
    return ok ? 0 : 1;
}

}  // namespace tobrin
