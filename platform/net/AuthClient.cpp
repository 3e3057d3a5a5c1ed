/*
 * Signs users in and out of an accounts service and keeps one session: the user, an ID token, its
 * expiry and a refresh token. Requests go out through post, which turns the HTTP reply into an
 * Answer; adopt takes the tokens from good replies and saves the session file. Calls on a
 * signed-in account get their token from withIdToken, which queues them behind a single refresh
 * when the token is too old, and finishRefresh then runs the queue. generation_ rises when a
 * session is replaced or dropped, which lets a late reply be recognised as belonging to an earlier
 * one.
 */
#include "platform/net/AuthClient.h"

#include <algorithm>
#include <charconv>

#include "platform/base/JsonRead.h"
#include "platform/base/Log.h"
#include "platform/io/Files.h"
#include "platform/net/DatabasePath.h"

namespace platform {

namespace {

constexpr double kRequestTimeoutSeconds = 15;

// The service's error codes that mean the stored session can never be refreshed again.
bool sessionEnded(const std::string& code) {
    // A failure with another code, or with none, leaves the session in place so that a later call
    // can try the refresh again.
    static const char* ended[] = {"TOKEN_EXPIRED",          "USER_DISABLED",
                                  "USER_NOT_FOUND",         "INVALID_REFRESH_TOKEN",
                                  "INVALID_GRANT_TYPE",     "MISSING_REFRESH_TOKEN",
                                  "PROJECT_NUMBER_MISMATCH"};
    return std::any_of(std::begin(ended), std::end(ended),
                       [&](const char* c) { return code == c; });
}

// "3600" or 3600; 0 when unreadable.
double seconds(const RestJson& v) {
    if (v.is_number())
        return v.get<double>();
    if (!v.is_string())
        return 0;
    const std::string& s = v.get_ref<const std::string&>();
    double out = 0;
    // The whole text has to be a number: "3600" gives 3600, while "3600s" stops before its end and
    // gives 0, which adopt refuses as a lifetime.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() ? out : 0;
}

// A missing field and one that is not a string both read as empty, so callers need only one test.
std::string text(const RestJson& body, const char* name) {
    auto it = body.find(name);
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// The accounts address ends in a colon because account() appends the operation to it directly,
// giving "accounts:signUp".
AuthEndpoints AuthEndpoints::hosted(std::string apiKey) {
    return {"https://identitytoolkit.googleapis.com/v1/accounts:",
            "https://securetoken.googleapis.com/v1/token", std::move(apiKey)};
}

AuthEndpoints AuthEndpoints::under(std::string base, std::string apiKey) {
    if (!base.empty() && base.back() != '/')
        base += '/';
    return {base + "identitytoolkit.googleapis.com/v1/accounts:",
            base + "securetoken.googleapis.com/v1/token", std::move(apiKey)};
}

AuthClient::AuthClient(HttpClient& http, AuthEndpoints endpoints, std::string sessionFile)
    : http_(http), endpoints_(std::move(endpoints)), sessionFile_(std::move(sessionFile)) {
    // Both addresses are tested because passwords go to one and the refresh token to the other; if
    // either fails the test, sign-in is off altogether.
    insecure_ = !HttpClient::isPrivateChannel(endpoints_.accountsUrl) ||
                !HttpClient::isPrivateChannel(endpoints_.tokenUrl);
    if (insecure_)
        Log::error(
            "auth: the accounts service must be reached over https (or on this machine); "
            "sign-in is off");
}

AuthClient::~AuthClient() = default;

// Goes through http_.after with no delay instead of rejecting inside the call, so that the caller
// can receive the promise and attach its handlers first.
template <class T>
void AuthClient::rejectLater(RestPromise<T> promise, std::string why) {
    http_.after(0, [promise, why]() mutable { promise.reject(why); });
}

// Takes an "error" that is itself a string or an object with a "message". Any other shape gives an
// empty code, for which post puts in the HTTP status, such as "HTTP 503".
std::string AuthClient::errorCode(const RestJson& body) {
    if (!body.is_object())
        return {};
    auto e = body.find("error");
    if (e == body.end())
        return {};
    if (e->is_string())
        return e->get<std::string>();
    if (!e->is_object())
        return {};
    std::string message = text(*e, "message");
    // "WEAK_PASSWORD : Password should be at least 6 characters": the code is the prefix.
    const size_t cut = message.find(" : ");
    return cut == std::string::npos ? message : message.substr(0, cut);
}

void AuthClient::post(const std::string& url, std::string body, bool form, AnswerHandler then) {
    HttpRequest r;
    r.method = "POST";
    r.url = url + (url.find('?') == std::string::npos ? "?" : "&") +
            "key=" + HttpClient::encode(endpoints_.apiKey);
    r.body = std::move(body);
    r.headers = {form ? "Content-Type: application/x-www-form-urlencoded"
                      : "Content-Type: application/json"};
    r.timeoutSeconds = kRequestTimeoutSeconds;
    r.maxBodyBytes = kMaxAnswerBytes;
    // The handlers passed in capture a bare `this`. They are not called once alive_ is gone, so a
    // new request that bypasses post needs the same check of its own.
    std::weak_ptr<int> alive = alive_;
    http_.send(std::move(r), [alive, then = std::move(then)](const HttpResponse& res) {
        if (alive.expired())
            return;
        Answer a;
        a.status = res.status;
        if (!res.transferred) {
            a.error = res.error;
        } else {
            a.body = parseJson<RestJson>(res.body);
            // adopt looks fields up by name and needs an object, so a successful reply with any
            // other body is recorded as an error.
            if (res.ok() && !a.body.is_object()) {
                a.error = "malformed answer";
                a.body = RestJson();
            } else if (!res.ok()) {
                a.error = errorCode(a.body);
                if (a.error.empty())
                    a.error = "HTTP " + std::to_string(res.status);
            }
        }
        then(a);
    });
}

void AuthClient::account(const std::string& operation, RestJson body, AnswerHandler then) {
    post(endpoints_.accountsUrl + operation, body.dump(), false, std::move(then));
}

// snakeCase selects the field spelling and also tells the kind of reply: true for a refresh from
// the token address, false for an answer of the accounts address. A reply without an ID token, a
// valid account id or a positive lifetime is refused before anything is changed.
bool AuthClient::adopt(const RestJson& reply, bool snakeCase) {
    const std::string id = text(reply, snakeCase ? "id_token" : "idToken");
    const std::string refresh = text(reply, snakeCase ? "refresh_token" : "refreshToken");
    const std::string uid = text(reply, snakeCase ? "user_id" : "localId");
    const double lifetime =
        seconds(reply.value(snakeCase ? "expires_in" : "expiresIn", RestJson()));
    if (id.empty() || !DatabasePath::isAccountId(uid) || lifetime <= 0)
        return false;
    // A refresh for the same user keeps the generation, because requests already under way still
    // belong to that session. The e-mail is read only from accounts replies, and its absence there
    // marks the account as anonymous.
    if (!snakeCase || uid != user_.uid) {
        ++generation_;
        user_.uid = uid;
        if (!snakeCase) {
            user_.email = text(reply, "email");
            user_.anonymous = user_.email.empty();
        }
    }
    // A refresh reply may omit the refresh token or repeat the known one. The old one then stays,
    // and the file is not rewritten for a new ID token alone.
    const bool newRefresh = !refresh.empty() && refresh != session_.refreshToken;
    session_.idToken = id;
    if (!refresh.empty())
        session_.refreshToken = refresh;
    session_.lifetime = lifetime;
    // Expiry is kept in the time of clock_: a lifetime of 3600 received at 1000 gives 4600.
    session_.expires = clock_() + lifetime;
    if (newRefresh || !snakeCase)
        saveSession();
    return !session_.refreshToken.empty();
}

void AuthClient::saveSession() const {
    if (sessionFile_.empty())
        return;
    // The ID token is left out, which is why restoreSession has to force a refresh. If the write
    // fails, the session goes on in memory.
    RestJson stored = {{"uid", user_.uid},
                       {"email", user_.email},
                       {"anonymous", user_.anonymous},
                       {"refreshToken", session_.refreshToken}};
    const std::string text = stored.dump();
    std::string error;
    if (!Files::writeAtomic(sessionFile_, std::vector<uint8_t>(text.begin(), text.end()), &error))
        Log::warning("auth: the session could not be stored: " + error);
}

// Looks only for the file; whether its content is usable shows in restoreSession.
bool AuthClient::hasStoredSession() const {
    return !sessionFile_.empty() && Files::exists(sessionFile_);
}

// The promise is a parameter so that linkWithEmail can pass the one it has already returned to its
// caller.
RestPromise<AuthUser> AuthClient::signInCall(const std::string& operation, RestJson body,
                                             const char* what, RestPromise<AuthUser> promise) {
    if (insecure_) {
        rejectLater(promise, "insecure address");
        return promise;
    }
    std::string name = what;
    account(operation, std::move(body), [this, promise, name](const Answer& a) mutable {
        if (a.ok() && adopt(a.body, false)) {
            Log::info("auth: " + name + " as " + user_.uid);
            promise.resolve(user_, a.status);
            return;
        }
        // An answer that is ok gets here only when adopt refused it.
        const std::string why = a.ok() ? "malformed answer" : a.error;
        Log::warning("auth: " + name + " failed: " + why);
        promise.reject(why, a.status);
    });
    return promise;
}

RestPromise<AuthUser> AuthClient::signInAnonymously() {
    // No e-mail is sent, so a reply without one makes adopt mark the user as anonymous.
    return signInCall("signUp", {{"returnSecureToken", true}}, "anonymous sign-in");
}

RestPromise<AuthUser> AuthClient::createUserWithEmail(const std::string& email,
                                                      const std::string& password) {
    return signInCall("signUp",
                      {{"email", email}, {"password", password}, {"returnSecureToken", true}},
                      "e-mail sign-up");
}

RestPromise<AuthUser> AuthClient::signInWithEmail(const std::string& email,
                                                  const std::string& password) {
    return signInCall("signInWithPassword",
                      {{"email", email}, {"password", password}, {"returnSecureToken", true}},
                      "e-mail sign-in");
}

RestPromise<AuthUser> AuthClient::linkWithEmail(const std::string& email,
                                                const std::string& password) {
    RestPromise<AuthUser> promise;
    if (!signedIn() || !user_.anonymous) {
        rejectLater(promise, "no anonymous account is signed in");
        return promise;
    }
    // The anonymous account is upgraded in place: sign-up with its ID token.
    withIdToken([this, promise, email, password](bool ok, const std::string& token) mutable {
        if (!ok) {
            promise.reject("the session could not be refreshed");
            return;
        }
        // The e-mail in the reply makes adopt clear the anonymous mark and save the session again.
        signInCall("signUp",
                   {{"idToken", token},
                    {"email", email},
                    {"password", password},
                    {"returnSecureToken", true}},
                   "account upgrade", promise);
    });
    return promise;
}

RestPromise<bool> AuthClient::updatePassword(const std::string& password) {
    RestPromise<bool> promise;
    if (!signedIn() || insecure_) {
        rejectLater(promise, "nobody is signed in");
        return promise;
    }
    withIdToken([this, promise, password](bool ok, const std::string& token) mutable {
        if (!ok) {
            promise.reject("the session could not be refreshed");
            return;
        }
        // The reply is expected to carry new tokens. adopt puts them in place of the old ones and,
        // as this is an accounts reply, rewrites the session file.
        account("update", {{"idToken", token}, {"password", password}, {"returnSecureToken", true}},
                [this, promise](const Answer& a) mutable {
                    if (a.ok() && adopt(a.body, false)) {
                        promise.resolve(true, a.status);
                        return;
                    }
                    Log::warning("auth: password change failed: " + a.error);
                    promise.reject(a.ok() ? "malformed answer" : a.error, a.status);
                });
    });
    return promise;
}

// Needs no session, only an address that passed the check in the constructor.
RestPromise<bool> AuthClient::sendPasswordResetEmail(const std::string& email) {
    RestPromise<bool> promise;
    if (insecure_) {
        rejectLater(promise, "insecure address");
        return promise;
    }
    account("sendOobCode", {{"requestType", "PASSWORD_RESET"}, {"email", email}},
            [promise](const Answer& a) mutable {
                if (a.ok())
                    promise.resolve(true, a.status);
                else
                    promise.reject(a.error, a.status);
            });
    return promise;
}

RestPromise<bool> AuthClient::deleteAccount() {
    RestPromise<bool> promise;
    if (!signedIn() || insecure_) {
        rejectLater(promise, "nobody is signed in");
        return promise;
    }
    withIdToken([this, promise](bool ok, const std::string& token) mutable {
        if (!ok) {
            promise.reject("the session could not be refreshed");
            return;
        }
        // Noted when the request goes out. If another session has begun by the time the answer
        // comes, the comparison below keeps that one from being signed out.
        const uint64_t generation = generation_;
        account("delete", {{"idToken", token}},
                [this, promise, generation](const Answer& a) mutable {
                    if (!a.ok()) {
                        Log::warning("auth: account deletion failed: " + a.error);
                        promise.reject(a.error, a.status);
                        return;
                    }
                    Log::info("auth: account " + user_.uid + " deleted");
                    if (generation == generation_)
                        signOut();
                    promise.resolve(true, a.status);
                });
    });
    return promise;
}

RestPromise<AuthUser> AuthClient::restoreSession() {
    RestPromise<AuthUser> promise;
    if (insecure_) {
        rejectLater(promise, "insecure address");
        return promise;
    }
    auto bytes = sessionFile_.empty() ? std::nullopt : Files::readAll(sessionFile_);
    RestJson stored = bytes ? parseJson<RestJson>(*bytes) : RestJson();
    const std::string refreshToken = stored.is_object() ? text(stored, "refreshToken") : "";
    const std::string uid = stored.is_object() ? text(stored, "uid") : "";
    // A file that was read but holds no usable session is removed, so it is not tried again at the
    // next start. A file that could not be read gives no bytes and is left alone.
    if (refreshToken.empty() || !DatabasePath::isAccountId(uid)) {
        if (bytes)
            Log::warning("auth: the stored session is unreadable and was dropped");
        if (bytes)
            Files::remove(sessionFile_);
        rejectLater(promise, "no stored session");
        return promise;
    }
    // Makes the answer to a refresh still running for the previous session count as stale.
    ++generation_;
    session_ = Session{};
    session_.refreshToken = refreshToken;
    user_.uid = uid;
    user_.email = text(stored, "email");
    // Derived from the e-mail, as in adopt; the stored "anonymous" field is not read.
    user_.anonymous = user_.email.empty();
    // The final true forces the refresh, which obtains the missing ID token and lets the service
    // confirm that the stored session still holds.
    withIdToken(
        [this, promise](bool ok, const std::string&) mutable {
            if (ok && signedIn()) {
                Log::info("auth: session of " + user_.uid + " restored");
                promise.resolve(user_);
            } else {
                // An error code that ends the session makes refresh() sign out before this handler
                // runs. Still being signed in therefore means a failure that may pass, and the
                // session is kept for another attempt.
                promise.reject(signedIn() ? "the service could not be reached"
                                          : "the stored session is no longer valid");
            }
        },
        true);
    return promise;
}

void AuthClient::signOut() {
    // The service is told so the refresh token dies there too; the answer is not waited for
    // and a failure changes nothing here (not every service knows the operation).
    if (signedIn() && !insecure_)
        account("signOut", {{"refreshToken", session_.refreshToken}}, [](const Answer&) {});
    // The session is cleared before the waiting handlers run, so they already find nobody signed
    // in. The request above had to come first, since it needs the refresh token.
    ++generation_;
    session_ = Session{};
    user_ = AuthUser{};
    if (!sessionFile_.empty() && Files::exists(sessionFile_))
        Files::remove(sessionFile_);
    finishRefresh(false);
}

// Drops the session from memory only. Unlike signOut it neither tells the service nor removes the
// file, so restoreSession can bring the session back.
void AuthClient::forget() {
    ++generation_;
    session_ = Session{};
    user_ = AuthUser{};
    finishRefresh(false);
}

// The handler may run inside this call or later, after a refresh. Having no session counts as
// success with an empty token, so an operation that needs an account has to test signedIn() itself
// beforehand.
void AuthClient::withIdToken(TokenHandler then, bool forceRefresh) {
    if (!signedIn()) {
        then(true, std::string());
        return;
    }
    // A token is replaced somewhat before it expires, so that it does not run out on the way. With
    // a margin of 300, one that expires at 4600 is fresh until 4300. For short lifetimes the share
    // is the smaller value and sets the margin.
    const double margin = std::min(kMaxRefreshMarginSeconds, session_.lifetime * kRefreshShare);
    const bool fresh = !session_.idToken.empty() && clock_() < session_.expires - margin;
    if (fresh && !forceRefresh && !refreshing_) {
        then(true, session_.idToken);
        return;
    }
    // While a refresh is running, even a caller whose token is still fresh joins the queue, and no
    // second refresh is started.
    waiting_.push_back(std::move(then));
    if (!refreshing_)
        refresh();
}

void AuthClient::refresh() {
    // Nothing is sent to an insecure address; the waiting handlers are told of the failure through
    // http_.after. This path does not use post, so it checks alive_ itself.
    if (insecure_) {
        http_.after(0, [this, alive = std::weak_ptr<int>(alive_)] {
            if (!alive.expired())
                finishRefresh(false);
        });
        refreshing_ = true;
        return;
    }
    refreshing_ = true;
    const uint64_t generation = generation_;
    // The token address takes a form, not JSON, so the refresh token has to be percent-encoded.
    post(endpoints_.tokenUrl,
         "grant_type=refresh_token&refresh_token=" + HttpClient::encode(session_.refreshToken),
         true, [this, generation](const Answer& a) {
             if (generation != generation_) {
                 // Signed out or in as someone else meanwhile: this answer is stale.
                 finishRefresh(false);
                 return;
             }
             if (a.ok() && adopt(a.body, true)) {
                 finishRefresh(true);
                 return;
             }
             Log::warning("auth: token refresh failed: " + (a.ok() ? "malformed answer" : a.error));
             // signOut calls finishRefresh itself, so this branch returns without a second call.
             if (!a.ok() && sessionEnded(a.error)) {
                 Log::warning("auth: the session has ended; signed out");
                 signOut();
                 return;
             }
             finishRefresh(false);
         });
}

void AuthClient::finishRefresh(bool ok) {
    refreshing_ = false;
    std::vector<TokenHandler> waiting;
    // A handler may call withIdToken again. Swapping the queue out keeps the loop below unaffected
    // by what it adds, and refreshing_ is already cleared so that it can start a new refresh.
    waiting.swap(waiting_);
    // Copied once, so each handler gets the same token even if an earlier one signs out.
    const std::string token = ok ? session_.idToken : std::string();
    for (TokenHandler& h : waiting)
        h(ok, token);
}

}  // namespace platform
