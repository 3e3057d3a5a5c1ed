/*
 * Turns typed database calls into HTTP requests and completes a promise with each outcome.
 * getJson, put and remove go through fetch, which reduces an answer to a value or a reason;
 * getTagged and putIfMatch call attempt directly because they also need the response's ETag header
 * and exact status. Both routes pass refuse first, and attempt then obtains a token, sends, parses
 * the body and may repeat itself once. A promise is a handle to shared state, so the copy captured
 * by a callback completes the one the caller holds.
 */
#include "platform/net/RestClient.h"

#include "platform/base/JsonRead.h"
#include "platform/base/Log.h"

namespace platform {

RestClient::RestClient(HttpClient& http, std::string databaseUrl, AuthClient* auth)
    : http_(http), base_(std::move(databaseUrl)), auth_(auth) {
    if (!base_.empty() && base_.back() != '/')
        base_ += '/';
    // Decided once here. Construction still succeeds with an insecure address; refuse then rejects
    // each request.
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
              // `value` points at the parsed body, so a body of JSON null still counts as removed;
              // only a null pointer means failure.
              if (value)
                  promise.resolve(true, status);
              else
                  promise.reject(error, status);
          });
    return promise;
}

RestPromise<TaggedJson> RestClient::getTagged(const DatabasePath& path) {
    RestPromise<TaggedJson> promise;
    if (refuse("GET", path, [promise](const std::string& why) mutable { promise.reject(why); }))
        return promise;
    attempt(
        "GET", where(path, {}), {}, {"X-Firebase-ETag: true"},
        [promise](const HttpResponse& res, const RestJson* value,
                  const std::string& error) mutable {
            // attempt also hands over a value for a 412 and for other successes such as 204. A 204
            // comes with an empty error, so the reason is built here as "HTTP 204".
            if (!value || res.status != 200) {
                promise.reject(error.empty() ? "HTTP " + std::to_string(res.status) : error,
                               res.status);
                return;
            }
            promise.resolve({*value, res.header("ETag"), false}, res.status);
        },
        false);
    return promise;
}

RestPromise<TaggedJson> RestClient::putIfMatch(const DatabasePath& path, const RestJson& body,
                                               const std::string& ifMatch) {
    RestPromise<TaggedJson> promise;
    if (refuse("PUT", path, [promise](const std::string& why) mutable { promise.reject(why); }))
        return promise;
    // Asking for the ETag on the write as well returns the new tag, so the caller can chain
    // another conditional write without reading again.
    std::vector<std::string> headers = {"Content-Type: application/json", "X-Firebase-ETag: true"};
    // A header value ends at its line: a tag that could add lines is never sent.
    if (ifMatch.find_first_of("\r\n") != std::string::npos) {
        http_.after(0, [promise]() mutable { promise.reject("refused ETag"); });
        return promise;
    }
    // With an empty tag no condition is sent and the write replaces whatever is there.
    if (!ifMatch.empty())
        headers.push_back("if-match: " + ifMatch);
    attempt(
        "PUT", where(path, {}), body.dump(), std::move(headers),
        [promise](const HttpResponse& res, const RestJson* value,
                  const std::string& error) mutable {
            // A 412 resolves instead of failing, because its body and tag are what the caller
            // needs to merge and try again. If that body did not parse, `value` is null and the
            // promise is rejected.
            if (value && (res.status == 200 || res.status == 412)) {
                promise.resolve({*value, res.header("ETag"), res.status == 412}, res.status);
                return;
            }
            promise.reject(error.empty() ? "HTTP " + std::to_string(res.status) : error,
                           res.status);
        },
        false);
    return promise;
}

// Returns true when the request must not be sent; the caller then stops, since `fail` is already
// scheduled. The address is checked before the path, so an insecure base hides a path error.
bool RestClient::refuse(const std::string& method, const DatabasePath& path,
                        const std::function<void(const std::string&)>& fail) {
    std::string refused;
    if (insecure_)
        refused = "insecure address";
    else if (!path.valid())
        refused = "refused path: " + path.error();
    if (refused.empty())
        return false;
    Log::warning("database: " + method + " not sent: " + refused);
    // Captures copies and not `this`, so the callback does not depend on the client still
    // existing.
    http_.after(0, [fail, refused] { fail(refused); });
    return true;
}

// Gives the part after the base address: an encoded path "a/b" with parameters "x=1" becomes
// "a/b.json?x=1".
std::string RestClient::where(const DatabasePath& path, const std::string& parameters) const {
    std::string w = path.encoded() + ".json";
    if (!parameters.empty())
        w += "?" + parameters;
    return w;
}

void RestClient::fetch(const std::string& method, const DatabasePath& path,
                       const std::string& parameters, std::string body, Done done) {
    if (refuse(method, path, [done](const std::string& why) { done(0, nullptr, why); }))
        return;
    std::vector<std::string> headers;
    if (method == "PUT")
        headers = {"Content-Type: application/json"};
    attempt(
        method, where(path, parameters), std::move(body), std::move(headers),
        [done](const HttpResponse& res, const RestJson* value, const std::string& error) {
            // Without an answer the status is reported as 0, whatever the response holds.
            if (!res.transferred)
                done(0, nullptr, error);
            else if (res.ok() && value)
                done(res.status, value, {});
            else
                done(res.status, nullptr, error);
        },
        false);
}

// Runs one request, and itself a second time at most. `where` carries neither base nor token, so a
// repeat can append a fresh token to the same text.
void RestClient::attempt(const std::string& method, const std::string& where, std::string body,
                         std::vector<std::string> headers, Answer answer, bool retried) {
    // Everything is captured by value because the token may arrive after this call has returned.
    auto send = [this, method, where, body, headers, answer, retried](bool ok,
                                                                      const std::string& token) {
        if (!ok) {
            answer(HttpResponse{}, nullptr, "the session could not be refreshed");
            return;
        }
        HttpRequest r;
        r.method = method;
        r.url = base_ + where;
        // The token joins an existing query with '&': "a.json?x=1" becomes "a.json?x=1&auth=...",
        // while "a.json" gets "?auth=...".
        if (!token.empty())
            r.url += (where.find('?') == std::string::npos ? "?auth=" : "&auth=") +
                     HttpClient::encode(token);
        r.body = body;
        r.headers = headers;
        r.timeoutSeconds = timeout_;
        r.maxBodyBytes = kMaxAnswerBytes;
        // Expires together with the client, whose alive_ is the owner. The callback tests it
        // before touching `this`; when it has expired, `answer` is not called and the promise
        // stays undone.
        std::weak_ptr<int> alive = alive_;
        http_.send(std::move(r), [this, alive, method, where, body, headers, answer, retried,
                                  hadToken = !token.empty()](const HttpResponse& res) {
            if (alive.expired())
                return;
            if (!res.transferred) {
                answer(res, nullptr, res.error);
                return;
            }
            // An empty body is read as JSON null, so a success without content is not mistaken for
            // a malformed one.
            RestJson value = parseJson<RestJson>(res.body.empty() ? "null" : res.body);
            // A 412 is passed on with both a value and an error text, leaving each caller to
            // decide whether it is a failure.
            if (res.ok() || res.status == 412) {
                if (value.is_discarded())
                    answer(res, nullptr, "malformed answer");
                else
                    answer(res, &value, res.ok() ? std::string() : "HTTP 412");
                return;
            }
            std::string why =
                value.is_object() && value.contains("error") && value["error"].is_string()
                    ? value["error"].get<std::string>()
                    : "HTTP " + std::to_string(res.status);
            // The database judged the token expired before our clock did: refresh once.
            if (res.status == 401 && hadToken && !retried && auth_ &&
                why.find("expired") != std::string::npos) {
                // Passing true hands withIdToken its second argument as true and keeps a second
                // 401 from starting another round.
                attempt(method, where, body, headers, answer, true);
                return;
            }
            answer(res, nullptr, why);
        });
    };
    // Without an auth client the request goes out at once with an empty token, so no auth
    // parameter is added and a 401 is not retried.
    if (auth_)
        auth_->withIdToken(send, retried);
    else
        send(true, {});
}

}  // namespace platform
