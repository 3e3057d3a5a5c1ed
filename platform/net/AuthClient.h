#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/HttpClient.h"
#include "platform/net/RestPromise.h"

namespace platform {

// Where the accounts service answers, and the project's API key (a setting, never built in).
struct AuthEndpoints {
    std::string accountsUrl;  // the "<operation>" of "...accounts:<operation>" is appended
    std::string tokenUrl;     // token refresh
    std::string apiKey;

    static AuthEndpoints hosted(std::string apiKey);
    // A server that answers both under one base address, ending in '/' (the local server).
    static AuthEndpoints under(std::string base, std::string apiKey);
};

// The signed-in account as the game sees it.
struct AuthUser {
    std::string uid;
    std::string email;  // empty for an anonymous account
    bool anonymous = true;
};

// The accounts service over REST: anonymous and e-mail accounts, upgrading an anonymous
// account to e-mail, sign-out, deletion, password mail and change, and the ID token every
// backend request carries, refreshed before it expires. The session survives a restart as a
// refresh token in an owner-only file; the password is never kept.
class AuthClient {
public:
    // Refresh when the token has less than this share of its lifetime left (at most 5 min).
    static constexpr double kRefreshShare = 0.25;
    static constexpr double kMaxRefreshMarginSeconds = 300;
    static constexpr size_t kMaxAnswerBytes = 64 * 1024;

    AuthClient(HttpClient& http, AuthEndpoints endpoints, std::string sessionFile);
    ~AuthClient();
    AuthClient(const AuthClient&) = delete;
    AuthClient& operator=(const AuthClient&) = delete;

    RestPromise<AuthUser> signInAnonymously();
    RestPromise<AuthUser> createUserWithEmail(const std::string& email,
                                              const std::string& password);
    RestPromise<AuthUser> signInWithEmail(const std::string& email, const std::string& password);
    // Gives the signed-in anonymous account an e-mail and password; its id stays the same.
    RestPromise<AuthUser> linkWithEmail(const std::string& email, const std::string& password);
    RestPromise<bool> updatePassword(const std::string& password);
    RestPromise<bool> sendPasswordResetEmail(const std::string& email);
    // Deletes the signed-in account on the service and signs out.
    RestPromise<bool> deleteAccount();
    // Signs the account of the stored session in again; fails when none is stored or the
    // service no longer accepts it (the stored session is then forgotten).
    RestPromise<AuthUser> restoreSession();
    // Forgets the account here and in the stored session, and tells the service to end the
    // session's refresh token.
    void signOut();
    // Forgets the account here only: the stored session stays, so restoreSession() signs the
    // same account in again later (a soft logout).
    void forget();

    bool signedIn() const { return !session_.refreshToken.empty(); }
    const AuthUser& user() const { return user_; }
    const std::string& userId() const { return user_.uid; }
    const std::string& email() const { return user_.email; }
    bool isAnonymous() const { return user_.anonymous; }
    bool hasStoredSession() const;

    using TokenHandler = std::function<void(bool ok, const std::string& idToken)>;
    // Hands the account's ID token to `then`: at once when it is fresh, after a refresh (in a
    // later poll) when it would expire soon or `forceRefresh` is set; ("", true) when nobody
    // is signed in, false when the refresh failed.
    void withIdToken(TokenHandler then, bool forceRefresh = false);
    // Seconds of the clock token expiry is judged by (tests move it).
    void setClock(std::function<double()> clock) { clock_ = std::move(clock); }
    // The address the service is reached at is neither https nor this machine: nothing with
    // a credential is sent.
    bool insecure() const { return insecure_; }

private:
    struct Session {
        std::string idToken;
        std::string refreshToken;
        double expires = 0;   // clock time the ID token ends
        double lifetime = 0;  // seconds it was issued for
    };
    struct Answer {
        int status = 0;
        RestJson body;
        std::string error;  // the service's error code or the transport's reason
        bool ok() const { return error.empty(); }
    };
    using AnswerHandler = std::function<void(const Answer&)>;

    void post(const std::string& url, std::string body, bool form, AnswerHandler then);
    void account(const std::string& operation, RestJson body, AnswerHandler then);
    RestPromise<AuthUser> signInCall(const std::string& operation, RestJson body, const char* what,
                                     RestPromise<AuthUser> promise = {});
    bool adopt(const RestJson& reply, bool snakeCase);
    void refresh();
    void finishRefresh(bool ok);
    void saveSession() const;
    template <class T>
    void rejectLater(RestPromise<T> promise, std::string why);
    static std::string errorCode(const RestJson& body);

    HttpClient& http_;
    AuthEndpoints endpoints_;
    std::string sessionFile_;
    bool insecure_ = false;
    Session session_;
    AuthUser user_;
    uint64_t generation_ = 0;  // changes with every sign-in and sign-out
    bool refreshing_ = false;
    std::vector<TokenHandler> waiting_;
    std::function<double()> clock_ = &HttpClient::now;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace platform
