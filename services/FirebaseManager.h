#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/net/Analytics.h"
#include "platform/net/AuthClient.h"
#include "platform/net/DatabaseClient.h"
#include "platform/net/HttpClient.h"
#include "platform/net/RestPromise.h"

namespace tobrin {

// The backend manager: owns the connection to the backend (web requests, accounts, the
// database client, analytics), the offline switch and the server time.
class FirebaseManager : public platform::Component {
public:
    PLATFORM_COMPONENT(FirebaseManager, platform::Component)

    // Where the backend answers. Set by the program before the manager wakes.
    struct Settings {
        std::string backendUrl;        // database and accounts base, ending in '/'
        std::string timeUrl;           // the time-stamp endpoint
        std::string apiKey = "local";  // the accounts service's key (any text for the local server)
        std::string analyticsUrl;      // where analytics events are posted; empty: local log only
    };
    static Settings& settings();

    static inline platform::Ref<FirebaseManager> instance;

    // The game runs without the backend; never returns to false while the program runs.
    bool offlineMode = false;
    // Last server time, whole seconds since the epoch; 0 until the first answer.
    int32_t presentTimeStamp = 0;
    std::string databaseUrl;

    // Opened at wake unless offline; null where there is no backend address.
    std::unique_ptr<platform::HttpClient> http;
    std::unique_ptr<platform::AuthClient> auth;
    std::unique_ptr<platform::DatabaseClient> data;
    std::unique_ptr<platform::Analytics> analytics;

    void awake() override;
    void start() override;
    void onDestroy() override;
    static bool IsOffline() { return instance && instance->offlineMode; }
    std::string GetDatabaseUrl() const { return databaseUrl; }

    // Routine: refreshes presentTimeStamp from the time-stamp endpoint; on a failure or an
    // answer that is not a number it keeps the previous value.
    platform::Routine GetTimeStamp();
    // The published weekly-run seed ("weeklyRunSeed" under "serverData"), read once.
    platform::RestPromise<int32_t> GetWeeklyRunSeed();

    // A 32-bit signed decimal number and nothing else (surrounding white space allowed).
    static std::optional<int32_t> ParseInt32(std::string_view text);

private:
    bool opened_ = false;
};

}  // namespace tobrin
