/*
 * Connects the title to its backend and decides whether play may begin. awake() builds the HTTP
 * client and, when a backend address is set, the account and database clients on top of it;
 * start() launches the time request and the start checks, and onDestroy() takes everything down
 * again. Network work runs in routines that wait for an answer and leave the outcome in members
 * such as startChecks, which PlayAllowed() reads. Values from the server state watch are queued by
 * its callback and handled in update(). In offline mode or without a backend address the database
 * client stays null, so methods test for it before use.
 */
#include "services/FirebaseManager.h"

#include <algorithm>
#include <charconv>

#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/SingleInstance.h"
#include "platform/io/Paths.h"
#include "platform/net/DatabasePath.h"
#include "platform/net/DatabaseQuery.h"
#include "platform/net/Reachability.h"
#include "services/AppVersion.h"

namespace tobrin {

namespace {

constexpr double kTimeStampTimeoutSeconds = 10;
constexpr size_t kMaxTimeStampBytes = 64;
const char* const kSessionFile = "/session.json";
const char* const kAnalyticsFile = "/analytics.log";
constexpr size_t kMaxVipEntries = 10000;
constexpr size_t kMaxVersionParts = 16;

// "1.2.3" gives three parts, and empty text gives one empty part. Splitting stops after
// kMaxVersionParts, and the text behind that is ignored.
std::vector<std::string> splitDots(const std::string& text) {
    std::vector<std::string> parts;
    size_t from = 0;
    while (parts.size() < kMaxVersionParts) {
        const size_t dot = text.find('.', from);
        parts.push_back(
            text.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
        if (dot == std::string::npos)
            break;
        from = dot + 1;
    }
    return parts;
}

// A version part: a whole decimal number, nothing else.
std::optional<int32_t> versionNumber(const std::string& part) {
    int32_t value = 0;
    const char* end = part.data() + part.size();
    auto [ptr, ec] = std::from_chars(part.data(), end, value);
    // The `ptr != end` test refuses trailing text such as "2b". from_chars itself refuses a
    // leading space or '+' and reports a number too large for 32 bits.
    if (part.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

}  // namespace

// Strips blanks and line ends from both sides, then requires the whole rest to be one number: "
// 42\n" gives 42, while "4 2", "42x" and 2147483648 give nothing.
std::optional<int32_t> FirebaseManager::ParseInt32(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\n' || text.front() == '\r' ||
                             text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r' ||
                             text.back() == '\t'))
        text.remove_suffix(1);
    int32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// One shared object, created at the first call and open to change by callers. awake() reads the
// analytics and backend addresses once, so they have to be set before it runs.
FirebaseManager::Settings& FirebaseManager::settings() {
    static Settings s;
    return s;
}

void FirebaseManager::awake() {
    // An object that does not get the instance returns before it builds anything; start() and
    // update() test the instance again and do nothing for it.
    if (!platform::claimInstance(instance, this, platform::InstancePolicy::KeepFirstDestroyLater))
        return;
    // Devices other than Windows, the editor and iPhone included, watch the Android value.
    stateListenerPath = DataManager::GetDevice() == DataManager::Device::Windows
                            ? "serverData/windowsState"
                            : "serverData/androidState";
    // The user-name rules are read from the "scene" bundle when the game scene opens it.
    if (offlineMode)
        return;
    http = std::make_unique<platform::HttpClient>();
    if (platform::Engine* engine = platform::Engine::current())
        engine->addSystem(http.get());
    // Set before the backend address is looked at, so that onDestroy() also removes the HTTP
    // client when no backend is configured.
    opened_ = true;
    const std::string folder = platform::Paths::dataFolder();
    analytics = std::make_unique<platform::Analytics>(
        folder + kAnalyticsFile, settings().analyticsUrl.empty() ? nullptr : http.get(),
        settings().analyticsUrl);
    // Returning here leaves `auth` and `data` null: start() then launches no checks and
    // PlayAllowed() answers true.
    if (settings().backendUrl.empty()) {
        platform::Log::info("no backend address is set: accounts and the database are off");
        return;
    }
    databaseUrl = settings().backendUrl;
    // back() needs a non-empty string, which the test above has ensured.
    if (databaseUrl.back() != '/')
        databaseUrl += '/';
    // A backend on this machine is reachable without any other network.
    platform::Reachability::setLoopbackCounts(platform::HttpClient::isPrivateChannel(databaseUrl) &&
                                              databaseUrl.rfind("https://", 0) != 0);
    // Built before the database client, which is given a pointer to it; both work through `http`.
    auth = std::make_unique<platform::AuthClient>(
        *http, platform::AuthEndpoints::under(databaseUrl, settings().apiKey),
        folder + kSessionFile);
    data = std::make_unique<platform::DatabaseClient>(*http, databaseUrl, auth.get());
    platform::Log::info("backend database at " + databaseUrl);
}

// The time request does not depend on a backend, so it starts even when `data` is null. With
// titleChecks set, the check loop is not started here.
void FirebaseManager::start() {
    if (instance.get() != this || offlineMode)
        return;
    startRoutine(GetTimeStamp());
    if (data && !titleChecks)
        startRoutine(startChecksLoop());
}

void FirebaseManager::update() {
    if (instance.get() != this)
        return;
    OfflineCheck();
    // The watch's values, in the order they came; a handler may end the watch itself.
    std::vector<std::string> values;
    // The loop gets a list of its own, because a handler that ends the watch clears stateValues_
    // while the loop is still running. Values after that are only logged, as exitEvents is empty
    // by then.
    values.swap(stateValues_);
    for (const std::string& value : values)
        StateChange(value);
}

void FirebaseManager::onDestroy() {
    if (instance.get() == this)
        UnsubscribeExits();
    if (!opened_)
        return;
    // The engine holds a raw pointer to the HTTP client, so it has to let go before the client is
    // destroyed.
    if (platform::Engine* engine = platform::Engine::current())
        engine->removeSystem(http.get());
    // The order is the reverse of awake(): whatever uses the HTTP client goes first, and the
    // database client goes before the account client it points to.
    analytics.reset();
    stateListener.reset();
    data.reset();
    auth.reset();
    http.reset();
    opened_ = false;
}

// Leaves presentTimeStamp unchanged when there is no address, the request fails or the body is not
// a 32-bit number.
platform::Routine FirebaseManager::GetTimeStamp() {
    if (!http || settings().timeUrl.empty())
        co_return;
    platform::HttpRequest request;
    request.url = settings().timeUrl;
    request.timeoutSeconds = kTimeStampTimeoutSeconds;
    request.maxBodyBytes = kMaxTimeStampBytes;
    std::shared_ptr<platform::HttpTransfer> transfer = http->send(std::move(request));
    co_await platform::wait::until([&transfer] { return transfer->done(); });
    // A reference into the transfer, which the shared pointer in this routine keeps alive.
    const platform::HttpResponse& answer = transfer->response();
    if (!answer.ok()) {
        platform::Log::warning(
            "server time not received: " +
            (answer.error.empty() ? "HTTP " + std::to_string(answer.status) : answer.error));
        co_return;
    }
    if (std::optional<int32_t> seconds = ParseInt32(answer.body))
        presentTimeStamp = *seconds;
    else
        platform::Log::warning("server time is not a number");
}

// Returns at once; the result comes through the promise. Without a backend the promise is already
// rejected when the caller gets it.
platform::RestPromise<int32_t> FirebaseManager::GetWeeklyRunSeed() {
    platform::RestPromise<int32_t> promise;
    if (!data) {
        promise.reject("no backend");
        return promise;
    }
    data->rest().fetch(
        "GET", platform::DatabasePath::parse("serverData/weeklyRunSeed"), {}, {},
        [promise](int status, const platform::RestJson* value, const std::string& error) mutable {
            // A null pointer means that the request failed. A stored JSON null is a value, becomes
            // the text "null" and is rejected further down as not being a number.
            if (!value) {
                promise.reject(error, status);
                return;
            }
            // The value as text, read as a 32-bit number.
            const std::string text = value->is_string() ? value->get<std::string>() : value->dump();
            // The number 123 and the string "123" both give 123; 1.5 is refused because text is
            // left over after the 1.
            if (std::optional<int32_t> seed = ParseInt32(text))
                promise.resolve(*seed, status);
            else
                promise.reject("the weekly seed is not a 32-bit number", status);
        });
    return promise;
}

// Without a displayError handler only `main` and `description` reach the log; the versions and
// internetState are dropped.
void FirebaseManager::showError(const std::string& main, const std::string& description,
                                bool internetState, const std::string& version,
                                const std::string& serverVersion) {
    if (displayError)
        displayError(main, description, internetState, version, serverVersion);
    else
        platform::Log::error("error shown to the player: " + main +
                             (description.empty() ? std::string() : " / " + description));
}

void FirebaseManager::OfflineCheck() {
    if (offlineMode)
        return;
    // Refreshed in each frame step; StartChecks() waits on the same member.
    internetConncection = platform::Reachability::reachable();
    if (internetConncection) {
        lossHandled_ = false;
        return;
    }
    // Acted on once per loss: the soft logout forgets the account, and without a run manager
    // the account stays, so the latch keeps the notice from opening every frame.
    if (lossHandled_ || !auth || !auth->signedIn())
        return;
    // Set only for a signed-in player. Someone who signs in while the connection is still missing
    // therefore gets the notice then, and the return of the connection arms it again.
    lossHandled_ = true;
    platform::Log::info("Disconect");
    if (runManagerLogout)
        runManagerLogout();
    showError("login_connection_none_a", "", true);
}

// Two spellings count, "true" as a JSON boolean prints and "True"; "TRUE", "1" or text with blanks
// does not.
bool FirebaseManager::IsTrueText(std::string_view text) {
    return text == "True" || text == "true";
}

// Strings are taken without the quotes that dump() would add; other values become JSON text, so
// true gives "true" and null gives "null".
std::string FirebaseManager::ValueText(const platform::RestJson& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

// Holds one handler at a time. The old watch and its queued values are dropped first, so they
// cannot reach the new handler. Offline or without a backend the handler is stored, but no watch
// is opened to call it.
void FirebaseManager::SubscribeExits(std::function<void()> tempEvent) {
    exitEvents = std::move(tempEvent);
    stateListener.reset();
    stateValues_.clear();
    if (!data || offlineMode)
        return;
    // Handled in the frame step, not inside the HTTP client's poll: the exit leaves the scene,
    // which ends this very watch.
    stateListener =
        data->listen(platform::DatabaseQuery(platform::DatabasePath::parse(stateListenerPath)),
                     [this](const platform::DatabaseSnapshot& snapshot) {
                         // The callback keeps `this`, so the watch has to end before this object
                         // does; onDestroy() resets it.
                         stateValues_.push_back(ValueText(snapshot.value()));
                     });
}

// May be called with no watch open, and from inside the exit handler that StateChange() is
// running.
void FirebaseManager::UnsubscribeExits() {
    if (stateListener)
        stateListener->stop();
    stateListener.reset();
    stateValues_.clear();
    exitEvents = nullptr;
}

// Everything but "True" and "true" triggers the exit, the text "null" included.
void FirebaseManager::StateChange(const std::string& valueText) {
    platform::Log::info(valueText);
    if (IsTrueText(valueText))
        return;
    if (exitEvents) {
        // Copied first: the exit may unsubscribe, which clears exitEvents.
        std::function<void()> exits = exitEvents;
        exits();
    }
}

// An empty path means that the device has no version entry; CheckVersion() then passes without
// asking the server.
std::string FirebaseManager::VersionPath(DataManager::Device device) {
    switch (device) {
        case DataManager::Device::Android:
            return "serverData/androidVersion";
        case DataManager::Device::IPhone:
            return "serverData/iosVersion";
        case DataManager::Device::Windows:
            return "serverData/windowsVersion";
        default:
            return {};
    }
}

bool FirebaseManager::VersionAllowed(const std::string& serverText, const std::string& appText,
                                     std::vector<std::string>* lines) {
    auto log = [lines](std::string line) {
        platform::Log::info(line);
        if (lines)
            lines->push_back(std::move(line));
    };
    std::vector<int32_t> server, app;
    for (const std::string& part : splitDots(serverText)) {
        const std::optional<int32_t> n = versionNumber(part);
        log(n ? "True" : "False");
        if (n)
            server.push_back(*n);
    }
    for (const std::string& part : splitDots(appText))
        app.push_back(versionNumber(part).value_or(0));
    log(serverText + kVersionSeparator + appText);
    const size_t length = std::max(server.size(), app.size());
    // The shorter version is filled with zeros, so 1.2 equals 1.2.0. An empty server text yields
    // no numbers and is compared as all zeros.
    server.resize(length, 0);
    app.resize(length, 0);
    for (size_t i = 0; i < length; ++i) {
        log(std::to_string(app[i]) + " - " + std::to_string(server[i]));
        if (app[i] < server[i])
            return false;
        if (app[i] > server[i])
            return true;  // a newer application
    }
    return true;
}

// Has three outcomes: `failed` set when the read did not succeed, an empty `into` when nothing is
// stored, or the stored text. The caller has to keep both targets alive until the routine ends,
// which it does by awaiting it.
platform::Routine FirebaseManager::readServerValue(std::string path,
                                                   std::optional<std::string>* into, bool* failed) {
    *into = std::nullopt;
    *failed = false;
    if (!data) {
        *failed = true;
        co_return;
    }
    platform::RestPromise<platform::DatabaseSnapshot> answer =
        data->once(platform::DatabaseQuery(platform::DatabasePath::parse(path)));
    co_await platform::wait::until([&answer] { return answer.done(); });
    if (!answer.succeeded()) {
        platform::Log::warning(path + " cannot be read: " + answer.error());
        *failed = true;
        co_return;
    }
    if (answer.value().exists())
        *into = ValueText(answer.value().value());
}

platform::Routine FirebaseManager::CheckVersion() {
    versionCheck = Check::Pending;
    const std::string path = VersionPath(DataManager::GetDevice());
    if (path.empty()) {
        versionCheck = Check::Passed;
        co_return;
    }
    std::optional<std::string> serverText;
    bool failed = false;
    co_await readServerValue(path, &serverText, &failed);
    if (failed) {
        versionCheck = Check::Failed;
        showError("login_connection_none_a", "", true);
        co_return;
    }
    // A missing version entry becomes empty text, which sets no minimum. Only a failed read is
    // reported as a connection problem.
    const std::string server = serverText.value_or("");
    if (VersionAllowed(server, appversion::kText)) {
        versionCheck = Check::Passed;
        co_return;
    }
    versionCheck = Check::Failed;
    showError("app_version_under_a", "app_version_under_b", false, appversion::kText, server);
}

// Checks in order: connection, server switch, version. The first failure shows its own message and
// ends the run, so the player sees one error at a time.
platform::Routine FirebaseManager::StartChecks() {
    startChecks = Check::Pending;
    // The connection, given a few seconds to appear.
    for (double waited = 0; !internetConncection && waited < kConnectionWaitSeconds;) {
        co_await platform::wait::nextFrame();
        // Unscaled time keeps the wait running when game time is slowed or stopped.
        waited += platform::Time::unscaledDeltaTime();
        internetConncection = platform::Reachability::reachable();
    }
    if (!internetConncection) {
        startChecks = Check::Failed;
        showError("login_connection_none_a", "", true);
        co_return;
    }
    // The editor needs a connection but skips the server switch and the version.
    if (DataManager::GetDevice() == DataManager::Device::Editor) {
        startChecks = Check::Passed;
        co_return;
    }
    std::optional<std::string> serverOn;
    bool failed = false;
    co_await readServerValue("serverData/serverOn", &serverOn, &failed);
    if (failed) {
        // No answer at all: the server cannot be reached.
        startChecks = Check::Failed;
        showError("login_connection_none_a", "", true);
        co_return;
    }
    // A missing switch counts as off, unlike a missing version entry, which passes.
    if (!serverOn || !IsTrueText(*serverOn)) {
        startChecks = Check::Failed;
        showError("server_status_off_a", "server_status_off_b", false);
        co_return;
    }
    co_await CheckVersion();
    // No message here: CheckVersion() has already shown the one that fits.
    startChecks = versionCheck == Check::Passed ? Check::Passed : Check::Failed;
}

// Repeats the checks until they pass, waiting for a retry after each failure. The flag is cleared
// before a run, so a retry asked for during that run still counts and starts the next one at once.
platform::Routine FirebaseManager::startChecksLoop() {
    for (;;) {
        retryAsked_ = false;
        co_await StartChecks();
        if (startChecks == Check::Passed)
            co_return;
        co_await platform::wait::until([this] { return retryAsked_; });
    }
}

// Without a backend there is nothing to check against, so play is open; otherwise it stays closed
// while the checks are pending or failed.
bool FirebaseManager::PlayAllowed() const {
    return offlineMode || !data || startChecks == Check::Passed;
}

// The list is emptied first, so after a failed request CheckVip() answers false for everyone
// instead of using old entries.
platform::Routine FirebaseManager::GetVip() {
    vipList.clear();
    if (!data)
        co_return;
    platform::RestPromise<platform::RestJson> answer =
        data->rest().getJson(platform::DatabasePath::parse("serverData/vip"));
    co_await platform::wait::until([&answer] { return answer.done(); });
    if (!answer.succeeded()) {
        platform::Log::warning("verified accounts not received: " + answer.error());
        co_return;
    }
    const platform::RestJson& list = answer.value();
    if (!list.is_array()) {
        platform::Log::warning("verified accounts: the answer is not a list");
        co_return;
    }
    for (const platform::RestJson& id : list) {
        if (vipList.size() >= kMaxVipEntries)
            break;
        if (id.is_string())
            vipList.push_back(id.get<std::string>());
    }
}

// Looks only at the list from the last GetVip() and asks no server; before that list has arrived
// the answer is false.
bool FirebaseManager::CheckVip(const std::string& id) const {
    return !vipList.empty() && std::find(vipList.begin(), vipList.end(), id) != vipList.end();
}

platform::Routine FirebaseManager::GetPlayerStatus() {
    DataManager* dm = DataManager::instance.get();
    if (!dm)
        co_return;
    // Both flags are cleared before asking, so a failed query leaves its flag false.
    dm->isCheater = false;
    dm->isVip = false;
    if (offlineMode)
        co_return;
    if (data && auth && auth->signedIn()) {
        const std::string uid = auth->userId();
        // Asks just for the entries whose value equals the player's id, so the whole list need not
        // be fetched; one child or more means that the id is listed.
        auto ask = [this, &uid](const char* path) {
            return data->once(platform::DatabaseQuery(platform::DatabasePath::parse(path))
                                  .orderByValue()
                                  .equalTo(platform::RestJson(uid)));
        };
        platform::RestPromise<platform::DatabaseSnapshot> cheaters = ask("serverData/cheaters");
        platform::RestPromise<platform::DatabaseSnapshot> vip = ask("serverData/vip");
        // Both requests are already under way here, so the wait lasts as long as the slower one,
        // not the sum of the two.
        co_await platform::wait::until([&cheaters, &vip] { return cheaters.done() && vip.done(); });
        // Read again: the records may have been replaced while the answers were on their way.
        if (!(dm = DataManager::instance.get()))
            co_return;
        if (cheaters.succeeded())
            dm->isCheater = cheaters.value().childCount() > 0;
        else
            platform::Log::warning("developer accounts not received: " + cheaters.error());
        if (vip.succeeded())
            dm->isVip = vip.value().childCount() > 0;
        else
            platform::Log::warning("verified accounts not received: " + vip.error());
    }
    // The device's own word (development builds only) is the title's to add.
}

// The parameter is found by its name, so the spelling has to match the animator's. Without an
// animator the call does nothing.
void FirebaseManager::CallRetry() {
    if (platform::Animator* a = anim.get())
        a->setBool("Conection", false);
}

}  // namespace tobrin
