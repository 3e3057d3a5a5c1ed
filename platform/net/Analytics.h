#pragma once
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "platform/net/HttpClient.h"
#include "platform/net/RestPromise.h"

namespace platform {

// Analytics events by name with parameters: each is appended as one JSON line to a local
// log file and, where an endpoint address is set, posted to it (not awaited).
class Analytics {
public:
    static constexpr size_t kMaxNameLength = 40;
    static constexpr size_t kMaxParameters = 25;
    static constexpr size_t kMaxTextLength = 100;

    // `http` may be null (no posting). The file is opened on the first event.
    Analytics(std::string logFile, HttpClient* http = nullptr, std::string endpoint = {});

    // `parameters`: an object of texts, numbers and booleans. Refused (false, logged) for a
    // bad name or parameter; texts longer than the limit are cut.
    bool logEvent(std::string_view name, const RestJson& parameters = RestJson::object());

    void setEndpoint(std::string url) { endpoint_ = std::move(url); }
    // Letters, digits and '_', starting with a letter, at most 40.
    static bool isValidName(std::string_view name);

private:
    std::string file_;
    std::ofstream out_;
    HttpClient* http_;
    std::string endpoint_;
    bool postFailureLogged_ = false;
    std::shared_ptr<bool> postFailed_ = std::make_shared<bool>(false);
};

}  // namespace platform
