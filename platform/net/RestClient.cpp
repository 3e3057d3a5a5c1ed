#include "platform/net/RestClient.h"

#include "platform/base/JsonRead.h"
#include "platform/base/Log.h"

namespace platform {

RestClient::RestClient(HttpClient& http, std::string databaseUrl, AuthClient* auth)
    : http_(http), base_(std::move(databaseUrl)), auth_(auth) {
    if (!base_.empty() && base_.back() != '/')
        base_ += '/';
    insecure_ = !HttpClient::isPrivateChannel(base_);
    if (insecure_)
        Log::error(
            "database: the database must be reached over https (or on this machine); "
            "requests are off");
}

RestClient::~RestClient() = default;

RestPromise<RestJson> RestClient::getJson(const DatabasePath& path, const std::string& parameters) {
    RestPromise<RestJson> promise;
    fetch("GET", path, parameters, {},
          [promise](int status, const RestJson* value, const std::string& error) mutable {
              if (value)
                  promise.resolve(*value, status);
              else
                  promise.reject(error, status);
          });
    return promise;
}

RestPromise<RestJson> RestClient::put(const DatabasePath& path, const RestJson& body) {
    RestPromise<RestJson> promise;
    fetch("PUT", path, {}, body.dump(),
          [promise](int status, const RestJson* value, const std::string& error) mutable {
              if (value)
                  promise.resolve(*value, status);
              else
                  promise.reject(error, status);
          });
    return promise;
}

RestPromise<bool> RestClient::remove(const DatabasePath& path) {
    RestPromise<bool> promise;
    fetch("DELETE", path, {}, {},
          [promise](int status, const RestJson* value, const std::string& error) mutable {
              if (value)
                  promise.resolve(true, status);
              else
                  promise.reject(error, status);
          });
    return promise;
}

void RestClient::fetch(const std::string& method, const DatabasePath& path,
                       const std::string& parameters, std::string body, Done done) {
    std::string refused;
    if (insecure_)
        refused = "insecure address";
    else if (!path.valid())
        refused = "refused path: " + path.error();
    if (!refused.empty()) {
        Log::warning("database: " + method + " not sent: " + refused);
        http_.after(0, [done, refused] { done(0, nullptr, refused); });
        return;
    }
    std::string where = path.encoded() + ".json";
    if (!parameters.empty())
        where += "?" + parameters;
    attempt(method, where, std::move(body), std::move(done), false);
}

void RestClient::attempt(const std::string& method, const std::string& where, std::string body,
                         Done done, bool retried) {
    auto send = [this, method, where, body, done, retried](bool ok, const std::string& token) {
        if (!ok) {
            done(0, nullptr, "the session could not be refreshed");
            return;
        }
        HttpRequest r;
        r.method = method;
        r.url = base_ + where;
        if (!token.empty())
            r.url += (where.find('?') == std::string::npos ? "?auth=" : "&auth=") +
                     HttpClient::encode(token);
        r.body = body;
        if (method == "PUT")
            r.headers = {"Content-Type: application/json"};
        r.timeoutSeconds = timeout_;
        r.maxBodyBytes = kMaxAnswerBytes;
        std::weak_ptr<int> alive = alive_;
        http_.send(std::move(r), [this, alive, method, where, body, done, retried,
                                  hadToken = !token.empty()](const HttpResponse& res) {
            if (alive.expired())
                return;
            if (!res.transferred) {
                done(0, nullptr, res.error);
                return;
            }
            RestJson value = parseJson<RestJson>(res.body.empty() ? "null" : res.body);
            if (res.ok()) {
                if (value.is_discarded())
                    done(res.status, nullptr, "malformed answer");
                else
                    done(res.status, &value, {});
                return;
            }
            std::string why =
                value.is_object() && value.contains("error") && value["error"].is_string()
                    ? value["error"].get<std::string>()
                    : "HTTP " + std::to_string(res.status);
            // The database judged the token expired before our clock did: refresh once.
            if (res.status == 401 && hadToken && !retried && auth_ &&
                why.find("expired") != std::string::npos) {
                attempt(method, where, body, done, true);
                return;
            }
            done(res.status, nullptr, why);
        });
    };
    if (auth_)
        auth_->withIdToken(send, retried);
    else
        send(true, {});
}

}  // namespace platform
