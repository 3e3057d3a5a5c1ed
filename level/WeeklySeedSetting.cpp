/*
 * Obtains the seed for the weekly run. Published chooses its source once, at the start: a usable
 * backend is asked, with retries, and its failure does not lead to the file; otherwise Read
 * fetches the text from the file and Parse checks it.
 */
#include "level/WeeklySeedSetting.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "platform/base/JsonRead.h"
#include "platform/base/Log.h"
#include "platform/io/Files.h"
#include "platform/io/Paths.h"
#include "services/FirebaseManager.h"

namespace tobrin {
using namespace platform;

std::optional<std::string> WeeklySeedSetting::Read() {
    const std::string path = Paths::dataFolder() + "/" + kFileName;
    const auto bytes = Files::readAll(path, nullptr, kMaxFileBytes);
    if (!bytes)
        return std::nullopt;
    const auto doc = parseJson(*bytes, JsonLimits{kMaxFileBytes, 8});
    if (!doc.is_object() || !doc.contains(kKey)) {
        Log::warning(std::string("weekly run: no \"") + kKey + "\" in " + kFileName);
        return std::nullopt;
    }
    const auto& v = doc[kKey];
    // A number is turned back into text, so 123 and "123" both reach Parse as 123.
    return v.is_string() ? v.get<std::string>() : v.dump();
}

Routine WeeklySeedSetting::Published(std::optional<int32_t>* seed) {
    *seed = std::nullopt;
    // `seed` is written after suspensions too, so what it points to must outlive the routine.
    FirebaseManager* backend = FirebaseManager::instance.get();
    if (backend && backend->data && !FirebaseManager::IsOffline()) {
        float pause = kFirstRetrySeconds;
        for (int attempt = 1; attempt <= kBackendAttempts; ++attempt) {
            RestPromise<int32_t> answer = backend->GetWeeklyRunSeed();
            co_await wait::until([&answer] { return answer.done(); });
            if (answer.succeeded()) {
                *seed = answer.value();
                co_return;
            }
            // Status 0 and 500 upwards are tried again, after 1 and then 2 seconds; a 404 ends the
            // routine at once.
            const bool transport = answer.status() == 0 || answer.status() >= 500;
            Log::warning("weekly run: the backend gave no seed (" + answer.error() + ")");
            if (!transport || attempt == kBackendAttempts)
                co_return;
            co_await wait::realSeconds(pause);
            pause *= 2;
            // The backend may have gone during the pause, so the instance is fetched anew.
            if (!(backend = FirebaseManager::instance.get()) || !backend->data)
                co_return;
        }
        co_return;
    }
    if (const std::optional<std::string> text = Read()) {
        *seed = Parse(*text);
        if (!*seed)
            Log::error("weekly run: the published seed \"" + *text + "\" is not a 32-bit number");
    }
}

std::optional<int32_t> WeeklySeedSetting::Parse(const std::string& text) {
    int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole text must be the number: "-5" passes, while "+5", " 5", "12a" and 2147483648 give
    // nothing.
    if (ec != std::errc() || ptr != end || text.empty())
        return std::nullopt;
    return value;
}

}  // namespace tobrin
