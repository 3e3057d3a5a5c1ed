#include "services/FirebaseManager.h"

#include <charconv>

#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/SingleInstance.h"
#include "platform/io/Paths.h"
#include "platform/net/DatabasePath.h"
#include "platform/net/Reachability.h"

namespace tobrin {

namespace {

constexpr double kTimeStampTimeoutSeconds = 10;
constexpr size_t kMaxTimeStampBytes = 64;
const char* const kSessionFile = "/session.json";
const char* const kAnalyticsFile = "/analytics.log";

}  // namespace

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

FirebaseManager::Settings& FirebaseManager::settings() {
    static Settings s;
    return s;
}

void FirebaseManager::awake() {
    if (!platform::claimInstance(instance, this, platform::InstancePolicy::KeepFirstDestroyLater))
        return;
    if (offlineMode)
        return;
    http = std::make_unique<platform::HttpClient>();
    if (platform::Engine* engine = platform::Engine::current())
        engine->addSystem(http.get());
    opened_ = true;
    const std::string folder = platform::Paths::dataFolder();
    analytics = std::make_unique<platform::Analytics>(
        folder + kAnalyticsFile, settings().analyticsUrl.empty() ? nullptr : http.get(),
        settings().analyticsUrl);
    if (settings().backendUrl.empty()) {
        platform::Log::info("no backend address is set: accounts and the database are off");
        return;
    }
    databaseUrl = settings().backendUrl;
    if (databaseUrl.back() != '/')
        databaseUrl += '/';
    // A backend on this machine is reachable without any other network.
    platform::Reachability::setLoopbackCounts(platform::HttpClient::isPrivateChannel(databaseUrl) &&
                                              databaseUrl.rfind("https://", 0) != 0);
    auth = std::make_unique<platform::AuthClient>(
        *http, platform::AuthEndpoints::under(databaseUrl, settings().apiKey),
        folder + kSessionFile);
    data = std::make_unique<platform::DatabaseClient>(*http, databaseUrl, auth.get());
    platform::Log::info("backend database at " + databaseUrl);
}

void FirebaseManager::start() {
    if (instance.get() == this && !offlineMode)
        startRoutine(GetTimeStamp());
}

void FirebaseManager::onDestroy() {
    if (!opened_)
        return;
    if (platform::Engine* engine = platform::Engine::current())
        engine->removeSystem(http.get());
    analytics.reset();
    data.reset();
    auth.reset();
    http.reset();
    opened_ = false;
}

platform::Routine FirebaseManager::GetTimeStamp() {
    if (!http || settings().timeUrl.empty())
        co_return;
    platform::HttpRequest request;
    request.url = settings().timeUrl;
    request.timeoutSeconds = kTimeStampTimeoutSeconds;
    request.maxBodyBytes = kMaxTimeStampBytes;
    std::shared_ptr<platform::HttpTransfer> transfer = http->send(std::move(request));
    co_await platform::wait::until([&transfer] { return transfer->done(); });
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

platform::RestPromise<int32_t> FirebaseManager::GetWeeklyRunSeed() {
    platform::RestPromise<int32_t> promise;
    if (!data) {
        promise.reject("no backend");
        return promise;
    }
    data->rest().fetch(
        "GET", platform::DatabasePath::parse("serverData/weeklyRunSeed"), {}, {},
        [promise](int status, const platform::RestJson* value, const std::string& error) mutable {
            if (!value) {
                promise.reject(error, status);
                return;
            }
            // The value as text, read as a 32-bit number.
            const std::string text = value->is_string() ? value->get<std::string>() : value->dump();
            if (std::optional<int32_t> seed = ParseInt32(text))
                promise.resolve(*seed, status);
            else
                promise.reject("the weekly seed is not a 32-bit number", status);
        });
    return promise;
}

}  // namespace tobrin
