#pragma once
#include "backend/TokenSigner.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <mutex>
#include <string>

struct sqlite3;

namespace backend {

// The account service: anonymous and e-mail accounts, ID and refresh tokens, password reset
// mails written to an outbox folder. Passwords are kept only as salted scrypt hashes.
class AuthService {
public:
    struct Options {
        std::string projectId = "tobrin-local";
        int scryptCostLog2 = 15;
        int tokenLifetimeSeconds = 3600;
        int maxFailedSignIns = 5;
        int lockoutSeconds = 60;
        std::string outboxDir;
    };
    struct Reply {
        int status = 200;
        nlohmann::json body;
    };
    enum class TokenState { Valid, Expired, Invalid, Revoked };

    AuthService() = default;
    AuthService(const AuthService&) = delete;
    AuthService& operator=(const AuthService&) = delete;
    ~AuthService();

    bool open(const std::string& file, const TokenSigner& signer, Options options);
    // One `accounts:<operation>` request from the client at `address`.
    Reply handle(const std::string& operation, const nlohmann::json& body,
                 const std::string& address = {});
    // The secure-token refresh (form or JSON fields).
    Reply refresh(const std::map<std::string, std::string>& fields);
    // `expiresAt` (seconds since the epoch) is set for a valid token.
    TokenState check(const std::string& idToken, std::string& uid,
                     int64_t* expiresAt = nullptr) const;

    // Called (outside the service's lock) when tokens of an account stop being valid, and when
    // an account is deleted.
    std::function<void()> onTokensRevoked;
    std::function<void(const std::string& uid)> onAccountDeleted;

    static Reply error(const std::string& code, int status = 400);

private:
    struct Account {
        std::string localId;
        std::string email;
        std::string passwordHash;
        std::string displayName;
        int64_t createdAt = 0;
        int64_t lastLoginAt = 0;
        int64_t passwordUpdatedAt = 0;
        int64_t validSince = 0;
        int64_t tokenEpoch = 0;
        bool disabled = false;
    };
    // Sign-in attempts of one kind (an account from one address, one address, one account):
    // counted when they start, so parallel guesses see each other.
    struct Attempts {
        int count = 0;
        int64_t lastAt = 0;
    };

    Reply signUp(const nlohmann::json& body);
    Reply signIn(const nlohmann::json& body, const std::string& address);
    Reply signOut(const nlohmann::json& body);
    Reply update(const nlohmann::json& body);
    Reply sendOobCode(const nlohmann::json& body);
    Reply resetPassword(const nlohmann::json& body);
    Reply lookup(const nlohmann::json& body);
    Reply remove(const nlohmann::json& body);

    // Resolves an ID token to its account, or an error reply.
    bool accountFor(const nlohmann::json& body, Account& account, Reply& failure) const;
    // A new refresh token; `hash` is what the store keeps of it.
    static std::string newRefreshToken(std::string& hash);
    nlohmann::json tokens(const Account& account, const std::string& refreshToken) const;
    // Writes an account change in one transaction: the account, optionally dropping every
    // refresh token of it, adding one, and one more statement. Memory is updated by the caller
    // only when this succeeds.
    bool commit(const Account& account, bool revokeAll, const std::string& refreshHash,
                const std::function<bool()>& more = {});
    int64_t waitUntil(const Attempts& a, int freeTries, int64_t now) const;
    std::string idToken(const Account& account) const;
    nlohmann::json userInfo(const Account& account) const;
    bool save(const Account& account);
    bool exec(const std::string& sql);
    std::string newId();

    sqlite3* db_ = nullptr;
    const TokenSigner* signer_ = nullptr;
    Options options_;
    std::string dummyHash_;
    mutable std::mutex mutex_;
    std::map<std::string, Account> accounts_;
    std::map<std::string, std::string> byEmail_;
    std::map<std::string, Attempts> pairAttempts_;
    std::map<std::string, Attempts> addressAttempts_;
    std::map<std::string, Attempts> accountAttempts_;
};

}  // namespace backend
