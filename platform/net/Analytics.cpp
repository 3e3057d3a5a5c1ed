/*
 * Checks an analytics event, turns it into one JSON line, appends that line to the log file and,
 * given a client and an endpoint, posts the same line. A single bad parameter refuses the whole
 * event before anything is written or sent. The result of logEvent reports this check alone: a
 * failed write or post does not change it. Post failures come back through a shared flag, which a
 * later event reads to log one warning.
 */
#include "platform/net/Analytics.h"

#include <chrono>

#include "platform/base/Log.h"

namespace platform {

namespace {

constexpr double kPostTimeoutSeconds = 10;

bool letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

Analytics::Analytics(std::string logFile, HttpClient* http, std::string endpoint)
    : file_(std::move(logFile)), http_(http), endpoint_(std::move(endpoint)) {}

bool Analytics::isValidName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameLength || !letter(name[0]))
        return false;
    for (char c : name)
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '_')
            return false;
    return true;
}

bool Analytics::logEvent(std::string_view name, const RestJson& parameters) {
    if (!isValidName(name)) {
        Log::warning("analytics: event name \"" + std::string(name.substr(0, kMaxNameLength)) +
                     "\" refused");
        return false;
    }
    if (!parameters.is_object() || parameters.size() > kMaxParameters) {
        Log::warning("analytics: the parameters of " + std::string(name) + " are refused");
        return false;
    }
    RestJson params = RestJson::object();
    for (auto it = parameters.begin(); it != parameters.end(); ++it) {
        const RestJson& v = it.value();
        // Arrays and objects are structured values, so the stored parameters stay flat.
        if (!isValidName(it.key()) || v.is_structured() || v.is_null()) {
            Log::warning("analytics: parameter \"" + it.key().substr(0, kMaxNameLength) + "\" of " +
                         std::string(name) + " refused");
            return false;
        }
        if (v.is_string() && v.get_ref<const std::string&>().size() > kMaxTextLength)
            params[it.key()] = v.get_ref<const std::string&>().substr(0, kMaxTextLength);
        else
            params[it.key()] = v;
    }
    using namespace std::chrono;
    const int64_t ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    RestJson event = {{"name", std::string(name)}, {"time", ms}, {"params", params}};
    // The text limit counts bytes, so a cut can split a character: 99 letters and a two-byte "é"
    // lose half of the "é". The replace handler writes a substitute there, where the default one
    // would throw.
    const std::string line = event.dump(-1, ' ', false, RestJson::error_handler_t::replace);
    if (!out_.is_open() && !file_.empty())
        out_.open(file_, std::ios::app);
    if (out_.is_open()) {
        out_ << line << '\n';
        out_.flush();
    }
    if (http_ && !endpoint_.empty()) {
        if (*postFailed_ && !postFailureLogged_) {
            Log::warning("analytics: events could not be posted; they stay in the local log");
            postFailureLogged_ = true;
        }
        HttpRequest r;
        r.method = "POST";
        r.url = endpoint_;
        r.headers = {"Content-Type: application/json"};
        r.body = line;
        r.timeoutSeconds = kPostTimeoutSeconds;
        r.maxBodyBytes = 64 * 1024;
        // The answer may arrive after this object is gone; the weak pointer then fails to lock and
        // the flag is not touched.
        std::weak_ptr<bool> failed = postFailed_;
        http_->send(std::move(r), [failed](const HttpResponse& res) {
            if (auto f = failed.lock(); f && !res.ok())
                *f = true;
        });
    }
    return true;
}

}  // namespace platform
