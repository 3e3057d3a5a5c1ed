/*
 * Serves account requests (sign-up, sign-in, changes, password reset, deletion) from an SQLite
 * store mirrored in memory. open() must succeed first: it creates the tables and fills accounts_
 * and byEmail_, which later calls search instead of the accounts table. mutex_ guards both maps,
 * the attempt counters and the database handle. A change is made on a copy of the account, written
 * in one transaction by commit(), and only then placed in the maps. Sessions consist of a signed
 * ID token carrying the account's tokenEpoch and a refresh token stored as a hash; raising the
 * epoch and deleting those hashes ends them.
 */
#include "backend/AuthService.h"

#include "backend/Crypto.h"
#include "backend/ServerLog.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace backend {

using nlohmann::json;

namespace {

constexpr int minPasswordLength = 6;
// One hour in milliseconds, the unit of nowMs(); the reset mail states the same period in words,
// so the two must change together.
constexpr int64_t oobCodeLifetimeMs = 3600 * 1000;
constexpr size_t localIdLength = 28;
constexpr size_t refreshTokenBytes = 32;

// Wall-clock milliseconds since the Unix epoch. Token claims and validSince use seconds, so those
// places divide by 1000.
int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Checks the shape only: one '@' with at least one byte on each side and at most 320 bytes in all.
// "a@b" passes; "a@", "@b" and "a@b@c" do not, and neither does an empty string.
bool validEmail(const std::string& email) {
    size_t at = email.find('@');
    if (at == std::string::npos || at == 0 || at + 1 >= email.size() ||
        email.find('@', at + 1) != std::string::npos || email.size() > 320)
        return false;
    // Spaces, control bytes and DEL are refused. Other code relies on this: sendOobCode() puts the
    // address into a mail header line, and signIn() joins it to the client address with a newline.
    return std::none_of(email.begin(), email.end(),
                        [](unsigned char c) { return c <= ' ' || c == 0x7F; });
}

// A missing key and a value that is not a string both read as empty, so callers have one case to
// test. Where absent and empty must differ, they also ask body.contains().
std::string text(const json& body, const char* key) {
    auto it = body.find(key);
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Statements with bound text values, run one at a time under the service's lock.
bool run(sqlite3* db, const char* sql, std::initializer_list<std::string> values,
         std::vector<std::vector<std::string>>* rows = nullptr) {
    // Values are bound in order to ?1, ?2 and so on, never pasted into the SQL. All are bound as
    // text; SQLite's column affinity turns decimal text into integers in the INTEGER columns.
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        return false;
    int i = 1;
    for (const std::string& v : values)
        sqlite3_bind_text(stmt, i++, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    int rc;
    // Steps to the end even when the caller wants no rows, since only SQLITE_DONE counts as
    // success. A DELETE that matches nothing also ends in SQLITE_DONE and so returns true.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (!rows)
            continue;
        std::vector<std::string> row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            const unsigned char* t = sqlite3_column_text(stmt, c);
            // SQL NULL comes back as a null pointer and is stored as an empty string.
            row.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
        }
        rows->push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

}  // namespace

AuthService::~AuthService() {
    if (db_)
        sqlite3_close(db_);
}

// The status appears twice, as the reply's own status and as error.code in the body. For instance,
// error("OPERATION_NOT_ALLOWED", 404) puts 404 in both places.
AuthService::Reply AuthService::error(const std::string& code, int status) {
    json detail = {{"message", code}, {"domain", "global"}, {"reason", "invalid"}};
    return {status, {{"error", {{"code", status}, {"message", code}, {"errors", {detail}}}}}};
}

bool AuthService::exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        ServerLog::error(std::string("account store: ") + (message ? message : "error"));
        sqlite3_free(message);
        return false;
    }
    return true;
}

// Keeps only the signer's address, so the signer must outlive this service. A false return means
// the service must not be used; a handle that was already opened is closed by the destructor.
bool AuthService::open(const std::string& file, const TokenSigner& signer, Options options) {
    signer_ = &signer;
    options_ = std::move(options);
    if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) {
        ServerLog::error("account store: cannot open " + file);
        return false;
    }
    // Waits up to five seconds for a lock held by another connection before a statement fails as
    // busy.
    sqlite3_busy_timeout(db_, 5000);
    // With WAL, synchronous=FULL syncs the log at each commit, so a change that was answered with
    // success survives a power loss. The e-mail index is partial because anonymous accounts all
    // store an empty e-mail, which a plain unique index would allow only once.
    if (!exec("PRAGMA journal_mode=WAL") || !exec("PRAGMA synchronous=FULL") ||
        !exec("CREATE TABLE IF NOT EXISTS accounts (localId TEXT PRIMARY KEY, email TEXT, "
              "passwordHash TEXT, displayName TEXT, createdAt INTEGER, lastLoginAt INTEGER, "
              "passwordUpdatedAt INTEGER, validSince INTEGER, tokenEpoch INTEGER, "
              "disabled INTEGER)") ||
        !exec("CREATE UNIQUE INDEX IF NOT EXISTS accountsByEmail ON accounts(email) "
              "WHERE email <> ''") ||
        !exec("CREATE TABLE IF NOT EXISTS refreshTokens (hash TEXT PRIMARY KEY, localId TEXT)") ||
        !exec("CREATE TABLE IF NOT EXISTS oobCodes (hash TEXT PRIMARY KEY, localId TEXT, "
              "expiresAt INTEGER)"))
        return false;
    std::vector<std::vector<std::string>> rows;
    run(db_,
        "SELECT localId, email, passwordHash, displayName, createdAt, lastLoginAt, "
        "passwordUpdatedAt, validSince, tokenEpoch, disabled FROM accounts",
        {}, &rows);
    for (auto& r : rows) {
        // The braces fill Account by position, so the SELECT's column order must match the order
        // of its fields. A new field needs the table, this SELECT, this list and save() changed
        // together.
        Account a{r[0],
                  r[1],
                  r[2],
                  r[3],
                  std::stoll(r[4]),
                  std::stoll(r[5]),
                  std::stoll(r[6]),
                  std::stoll(r[7]),
                  std::stoll(r[8]),
                  r[9] == "1"};
        if (!a.email.empty())
            byEmail_[a.email] = a.localId;
        // The move takes effect only in the assignment, after the key has been read from
        // a.localId.
        accounts_[a.localId] = std::move(a);
    }
    // Unknown e-mails cost a hash check too, so timing does not tell them apart.
    dummyHash_ = Crypto::hashPassword("unused password", options_.scryptCostLog2);
    return !dummyHash_.empty();
}

// Replaces the whole row by its primary key, which makes it serve for new and changed accounts
// alike. The VALUES list names no columns, so it depends on the order in CREATE TABLE.
bool AuthService::save(const Account& a) {
    return run(
        db_, "INSERT OR REPLACE INTO accounts VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
        {a.localId, a.email, a.passwordHash, a.displayName, std::to_string(a.createdAt),
         std::to_string(a.lastLoginAt), std::to_string(a.passwordUpdatedAt),
         std::to_string(a.validSince), std::to_string(a.tokenEpoch), a.disabled ? "1" : "0"});
}

// Maps each random byte to one of 62 letters and digits: byte 200 gives 200 % 62 = 14, which is
// 'E'. It reads accounts_ to avoid an id in use, so the caller holds mutex_. A result of the wrong
// length is thrown away and drawn again.
std::string AuthService::newId() {
    static const char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    for (;;) {
        std::string random = Crypto::randomBytes(localIdLength);
        std::string id;
        for (unsigned char c : random)
            id += alphabet[c % 62];
        if (id.size() == localIdLength && !accounts_.count(id))
            return id;
    }
}

// Builds the claims that check() later reads back: sub finds the account and token_epoch must
// still equal its epoch. An empty e-mail is what marks an account as anonymous, here and in the
// rest of the class.
std::string AuthService::idToken(const Account& a) const {
    int64_t now = nowMs() / 1000;
    json identities = json::object();
    if (!a.email.empty())
        identities["email"] = {a.email};
    json claims = {{"iss", "https://securetoken.google.com/" + options_.projectId},
                   {"aud", options_.projectId},
                   {"auth_time", a.lastLoginAt / 1000},
                   {"user_id", a.localId},
                   {"sub", a.localId},
                   {"iat", now},
                   {"exp", now + options_.tokenLifetimeSeconds},
                   {"token_epoch", a.tokenEpoch},
                   {"firebase",
                    {{"identities", identities},
                     {"sign_in_provider", a.email.empty() ? "anonymous" : "password"}}}};
    if (!a.email.empty()) {
        claims["email"] = a.email;
        claims["email_verified"] = false;
    }
    return signer_->sign(claims);
}

// Returns the token for the client and hands back its SHA-256 through `hash`, the only form that
// is stored. A fast hash is enough here because the token is 32 random bytes, unlike a password
// that can be guessed. Nothing is saved until the caller inserts the hash.
std::string AuthService::newRefreshToken(std::string& hash) {
    std::string refresh = Crypto::base64Url(Crypto::randomBytes(refreshTokenBytes));
    hash = Crypto::hex(Crypto::sha256(refresh));
    return refresh;
}

json AuthService::tokens(const Account& a, const std::string& refreshToken) const {
    return {{"idToken", idToken(a)},
            {"refreshToken", refreshToken},
            {"expiresIn", std::to_string(options_.tokenLifetimeSeconds)},
            {"localId", a.localId}};
}

// Writes the account and everything that must change with it in one transaction. Callers hold
// mutex_ and update the maps only after a true return, so memory never runs ahead of the disk. An
// empty refreshHash adds no session; `more` adds a last statement to the same transaction.
bool AuthService::commit(const Account& a, bool revokeAll, const std::string& refreshHash,
                         const std::function<bool()>& more) {
    if (!exec("BEGIN IMMEDIATE"))
        return false;
    bool ok = save(a);
    // Old tokens go before the new one is inserted; the other way round, the session just being
    // created would be deleted too.
    if (ok && revokeAll)
        ok = run(db_, "DELETE FROM refreshTokens WHERE localId = ?1", {a.localId});
    if (ok && !refreshHash.empty())
        ok = run(db_, "INSERT INTO refreshTokens VALUES (?1, ?2)", {refreshHash, a.localId});
    if (ok && more)
        ok = more();
    if (ok && exec("COMMIT"))
        return true;
    // A failed write may already have ended the transaction.
    if (!sqlite3_get_autocommit(db_))
        exec("ROLLBACK");
    ServerLog::error("account store: a change of account " + a.localId +
                     " could not be written and was not made");
    return false;
}

// The passwordHash field carries a fixed text, never the stored hash. Anonymous accounts get an
// empty provider list and no password fields.
json AuthService::userInfo(const Account& a) const {
    json user = {{"localId", a.localId},
                 {"email", a.email},
                 {"emailVerified", false},
                 {"displayName", a.displayName},
                 {"providerUserInfo", json::array()},
                 {"validSince", std::to_string(a.validSince)},
                 {"disabled", a.disabled},
                 {"lastLoginAt", std::to_string(a.lastLoginAt)},
                 {"createdAt", std::to_string(a.createdAt)},
                 {"customAuth", false}};
    if (!a.email.empty()) {
        user["providerUserInfo"].push_back(
            {{"providerId", "password"}, {"email", a.email}, {"federatedId", a.email}});
        user["passwordHash"] = "REDACTED";
        user["passwordUpdatedAt"] = a.passwordUpdatedAt;
    }
    return user;
}

// Decides whether an ID token still counts. Signature and expiry come first and need no lock; then
// the account must exist, be enabled and have the token's epoch. A token issued at epoch 3 is
// Revoked once a password change makes it 4, even if it has not expired. `uid` and `expiresAt` are
// written only for Valid.
AuthService::TokenState AuthService::check(const std::string& token, std::string& uid,
                                           int64_t* expiresAt) const {
    TokenSigner::Check result;
    std::optional<json> claims = signer_->verify(token, nowMs() / 1000, result);
    if (!claims)
        return result == TokenSigner::Check::Expired ? TokenState::Expired : TokenState::Invalid;
    // On a non-const object, operator[] yields null for a missing claim, so this type test covers
    // absent claims as well as wrong ones.
    if (!(*claims)["sub"].is_string() || !(*claims)["token_epoch"].is_number_integer())
        return TokenState::Invalid;
    std::lock_guard lock(mutex_);
    auto it = accounts_.find((*claims)["sub"].get<std::string>());
    if (it == accounts_.end() || it->second.disabled ||
        it->second.tokenEpoch != (*claims)["token_epoch"].get<int64_t>())
        return TokenState::Revoked;
    uid = it->first;
    if (expiresAt)
        *expiresAt = (*claims)["exp"].get<int64_t>();
    return TokenState::Valid;
}

// Turns the request's idToken into a copy of the account, or into the error to send. The copy can
// be out of date as soon as the lock is released, so signUp() and update() look the account up
// again under the lock before changing it.
bool AuthService::accountFor(const json& body, Account& account, Reply& failure) const {
    std::string token = text(body, "idToken");
    if (token.empty()) {
        failure = error("MISSING_ID_TOKEN");
        return false;
    }
    std::string uid;
    switch (check(token, uid)) {
        case TokenState::Valid:
            break;
        // Clients get the same answer for a revoked token as for an expired one.
        case TokenState::Expired:
        case TokenState::Revoked:
            failure = error("TOKEN_EXPIRED");
            return false;
        case TokenState::Invalid:
            failure = error("INVALID_ID_TOKEN");
            return false;
    }
    std::lock_guard lock(mutex_);
    // check() has released the lock by now, so the account may have been deleted in between.
    auto it = accounts_.find(uid);
    if (it == accounts_.end()) {
        failure = error("USER_NOT_FOUND");
        return false;
    }
    account = it->second;
    return true;
}

// Picks the method by operation name; `address` matters only to signIn(). The object test comes
// first because the methods read members of the body by key. refresh() is not reached from here,
// as it takes form fields instead of JSON.
AuthService::Reply AuthService::handle(const std::string& operation, const json& body,
                                       const std::string& address) {
    if (!body.is_object())
        return error("INVALID_JSON_PAYLOAD");
    if (operation == "signUp")
        return signUp(body);
    if (operation == "signInWithPassword")
        return signIn(body, address);
    if (operation == "signOut")
        return signOut(body);
    if (operation == "update")
        return update(body);
    if (operation == "sendOobCode")
        return sendOobCode(body);
    if (operation == "resetPassword")
        return resetPassword(body);
    if (operation == "lookup")
        return lookup(body);
    if (operation == "delete")
        return remove(body);
    return error("OPERATION_NOT_ALLOWED", 404);
}

// Covers three cases. Without idToken it creates an account, anonymous if e-mail and password are
// both absent; with idToken and credentials it sets them on the existing account; with idToken
// alone it just issues tokens. E-mail and password must come together.
AuthService::Reply AuthService::signUp(const json& body) {
    std::string email = lower(text(body, "email"));
    std::string password = text(body, "password");
    bool upgrade = body.contains("idToken");
    Account account;
    Reply failure;
    if (upgrade && !accountFor(body, account, failure))
        return failure;
    if (!email.empty() || !password.empty()) {
        if (email.empty())
            return error("MISSING_EMAIL");
        if (!validEmail(email))
            return error("INVALID_EMAIL");
        if (password.empty())
            return error("MISSING_PASSWORD");
        if (password.size() < minPasswordLength)
            return error("WEAK_PASSWORD : Password should be at least 6 characters");
    } else if (upgrade) {
        // Nothing to add: answer with fresh tokens for the same account.
        std::lock_guard lock(mutex_);
        std::string hash, refresh = newRefreshToken(hash);
        if (!run(db_, "INSERT INTO refreshTokens VALUES (?1, ?2)", {hash, account.localId}))
            return error("INTERNAL_ERROR", 500);
        json reply = tokens(account, refresh);
        reply["kind"] = "identitytoolkit#SignupNewUserResponse";
        reply["email"] = account.email;
        return {200, reply};
    }
    // The costly password hash is computed before the lock is taken, so other requests do not wait
    // for it. It stays empty for an anonymous account.
    std::string hash;
    if (!password.empty()) {
        hash = Crypto::hashPassword(password, options_.scryptCostLog2);
        if (hash.empty())
            return error("INTERNAL_ERROR", 500);
    }
    bool revoked = false;
    json reply;
    {
        std::lock_guard lock(mutex_);
        if (!email.empty()) {
            auto taken = byEmail_.find(email);
            // An upgrade may name the e-mail its account already has. For a new account localId is
            // still empty here, so any existing owner is a conflict.
            if (taken != byEmail_.end() && taken->second != account.localId)
                return error("EMAIL_EXISTS");
        }
        int64_t now = nowMs();
        Account next;
        if (upgrade) {
            auto it = accounts_.find(account.localId);
            if (it == accounts_.end())
                return error("USER_NOT_FOUND");
            // Starts from the current entry, not the copy made by accountFor(), so that changes
            // made while the password was being hashed are kept.
            next = it->second;
        } else {
            next.localId = newId();
            next.createdAt = now;
            next.validSince = now / 1000;
        }
        // New credentials on an account that had some end every earlier session, as a change
        // through accounts:update does. Linking an anonymous account only adds them.
        revoked = upgrade && !next.email.empty();
        if (revoked) {
            ++next.tokenEpoch;
            next.validSince = now / 1000;
        }
        std::string oldEmail = next.email;
        next.email = email;
        next.passwordHash = hash;
        next.lastLoginAt = now;
        if (!hash.empty())
            next.passwordUpdatedAt = now;
        std::string refreshHash, refresh = newRefreshToken(refreshHash);
        if (!commit(next, revoked, refreshHash))
            return error("INTERNAL_ERROR", 500);
        // Erase first, then insert: when the old and new e-mail are the same, the reverse order
        // would leave the account without an index entry.
        if (!oldEmail.empty())
            byEmail_.erase(oldEmail);
        accounts_[next.localId] = next;
        if (!email.empty())
            byEmail_[email] = next.localId;
        reply = tokens(next, refresh);
        reply["kind"] = "identitytoolkit#SignupNewUserResponse";
        reply["email"] = email;
    }
    // Called after the block has released mutex_, so the handler may call back into this service.
    if (revoked && onTokensRevoked)
        onTokensRevoked();
    return {200, reply};
}

// Returns the time until which a new attempt is refused, or 0 if it may go ahead. The delay
// doubles with each failure past the free ones: with freeTries 5, count 5 waits 1 s, count 6 waits
// 2 s and count 8 waits 8 s, up to lockoutSeconds. Limiting the shift to 20 keeps the number from
// overflowing however high the count climbs.
int64_t AuthService::waitUntil(const Attempts& a, int freeTries, int64_t now) const {
    if (a.count < freeTries)
        return 0;
    int64_t cap = int64_t(options_.lockoutSeconds) * 1000;
    int64_t delay = std::min<int64_t>(cap, int64_t(1000) << std::min(a.count - freeTries, 20));
    int64_t until = a.lastAt + delay;
    return until > now ? until : 0;
}

// Works in two locked steps with the slow password check between them. The first applies the
// limits, counts the attempt and copies the account; the second settles the counters and records
// the login.
AuthService::Reply AuthService::signIn(const json& body, const std::string& address) {
    std::string email = lower(text(body, "email"));
    std::string password = text(body, "password");
    if (email.empty() || !validEmail(email))
        return error("INVALID_EMAIL");
    if (password.empty())
        return error("MISSING_PASSWORD");
    // validEmail() has ruled out newlines in the e-mail, so two different pairs cannot produce the
    // same key.
    const std::string pairKey = email + "\n" + address;
    // Failures are forgotten after a quiet hour.
    constexpr int64_t forgetMs = 3600 * 1000;
    // An address may fail this often across all accounts before it is slowed down (password
    // spraying), and an account this often across all addresses.
    const int freePair = std::max(1, options_.maxFailedSignIns);
    // With maxFailedSignIns at 5, a pair has 5 free tries, while an address or an account has 20.
    const int freeWide = 4 * freePair;
    Account account;
    bool known = false;
    {
        std::lock_guard lock(mutex_);
        int64_t now = nowMs();
        // Finds or creates the counter for a key and restarts it from zero once its last attempt
        // is more than an hour old.
        auto fresh = [&](std::map<std::string, Attempts>& map,
                         const std::string& key) -> Attempts& {
            Attempts& a = map[key];
            if (now - a.lastAt > forgetMs)
                a = Attempts{};
            return a;
        };
        // Keeps the maps from growing without end: past 100000 entries in total, those with no
        // attempt in the last hour are dropped. This must stay ahead of the references taken
        // below, which erasing could leave dangling.
        if (pairAttempts_.size() + addressAttempts_.size() + accountAttempts_.size() > 100000) {
            for (auto* map : {&pairAttempts_, &addressAttempts_, &accountAttempts_})
                std::erase_if(*map,
                              [&](const auto& e) { return now - e.second.lastAt > forgetMs; });
        }
        Attempts& pair = fresh(pairAttempts_, pairKey);
        Attempts& from = fresh(addressAttempts_, address);
        Attempts& wide = fresh(accountAttempts_, email);
        // The account-wide delay holds only for addresses that already failed on this account,
        // so guesses from elsewhere cannot keep its owner out.
        if (waitUntil(pair, freePair, now) || waitUntil(from, freeWide, now) ||
            (pair.count > 0 && waitUntil(wide, freeWide, now)))
            return error(
                "TOO_MANY_ATTEMPTS_TRY_LATER : Access to this account has been "
                "temporarily disabled due to many failed login attempts.");
        // The attempt counts as a failure before the password is checked, and success takes it
        // back later. Counting afterwards would let many parallel guesses pass the limits while
        // their hashes are still being computed. Refused attempts return above and do not extend
        // the delay.
        for (Attempts* a : {&pair, &from, &wide}) {
            ++a->count;
            a->lastAt = now;
        }
        auto it = byEmail_.find(email);
        if (it != byEmail_.end()) {
            account = accounts_[it->second];
            known = true;
        }
    }
    // Runs outside the lock because it is slow by design. An unknown e-mail is checked against
    // dummyHash_ and is refused below whatever the result.
    bool ok = Crypto::verifyPassword(password, known ? account.passwordHash : dummyHash_);
    std::lock_guard lock(mutex_);
    if (!ok || !known) {
        ServerLog::warning("sign-in refused for an e-mail account (" +
                           std::to_string(pairAttempts_[pairKey].count) +
                           " failures in a row from one address)");
        return error("INVALID_LOGIN_CREDENTIALS");
    }
    pairAttempts_.erase(pairKey);
    accountAttempts_.erase(email);
    // Takes back only the one count this attempt added. Earlier failures from the address remain,
    // so signing in to one account does not clear its record of guesses against others.
    if (auto from = addressAttempts_.find(address); from != addressAttempts_.end())
        from->second.count = std::max(0, from->second.count - 1);
    // The account may have been deleted while the lock was released for the password check.
    auto it = accounts_.find(account.localId);
    if (it == accounts_.end())
        return error("INVALID_LOGIN_CREDENTIALS");
    // Reported only after a correct password, so a disabled account is not revealed to someone who
    // merely knows the e-mail.
    if (it->second.disabled)
        return error("USER_DISABLED");
    Account next = it->second;
    next.lastLoginAt = nowMs();
    std::string refreshHash, refresh = newRefreshToken(refreshHash);
    if (!commit(next, false, refreshHash))
        return error("INTERNAL_ERROR", 500);
    it->second = next;
    json reply = tokens(next, refresh);
    reply["kind"] = "identitytoolkit#VerifyPasswordResponse";
    reply["email"] = next.email;
    reply["displayName"] = next.displayName;
    reply["registered"] = true;
    return {200, reply};
}

// Ends one session by deleting the hash of its refresh token. The epoch is left alone, so other
// sessions go on and an ID token already issued is accepted until it expires.
AuthService::Reply AuthService::signOut(const json& body) {
    std::string token = text(body, "refreshToken");
    if (token.empty())
        return error("MISSING_REFRESH_TOKEN");
    std::lock_guard lock(mutex_);
    // The same answer whether or not the token was known.
    if (!run(db_, "DELETE FROM refreshTokens WHERE hash = ?1",
             {Crypto::hex(Crypto::sha256(token))}))
        return error("INTERNAL_ERROR", 500);
    return {200, {{"kind", "identitytoolkit#SignOutResponse"}}};
}

// Changes e-mail, password or display name, each only if sent, and answers with the profile and a
// new pair of tokens. Changing existing credentials ends the other sessions; a new display name
// alone does not.
AuthService::Reply AuthService::update(const json& body) {
    Account account;
    Reply failure;
    if (!accountFor(body, account, failure))
        return failure;
    std::string email = lower(text(body, "email"));
    std::string password = text(body, "password");
    // Tests for presence, not content: an e-mail sent as an empty string is refused here instead
    // of being taken as no change.
    if (body.contains("email") && !validEmail(email))
        return error("INVALID_EMAIL");
    if (body.contains("password") && password.size() < minPasswordLength)
        return error("WEAK_PASSWORD : Password should be at least 6 characters");
    // A password is of use only with an e-mail to sign in by, so an anonymous account must send
    // both.
    if (body.contains("password") && email.empty() && account.email.empty())
        return error("MISSING_EMAIL");
    std::string hash;
    if (!password.empty()) {
        hash = Crypto::hashPassword(password, options_.scryptCostLog2);
        if (hash.empty())
            return error("INTERNAL_ERROR", 500);
    }
    bool revoked = false;
    json reply;
    {
        std::lock_guard lock(mutex_);
        auto it = accounts_.find(account.localId);
        if (it == accounts_.end())
            return error("USER_NOT_FOUND");
        Account next = it->second;
        if (!email.empty() && email != next.email) {
            auto taken = byEmail_.find(email);
            if (taken != byEmail_.end())
                return error("EMAIL_EXISTS");
        }
        if (body.contains("displayName") && body["displayName"].is_string())
            next.displayName = body["displayName"].get<std::string>();
        int64_t now = nowMs();
        // Noted before the e-mail is overwritten. An anonymous account gaining its first
        // credentials keeps its sessions, so `revoked` stays false for it.
        bool wasAnonymous = next.email.empty();
        std::string oldEmail = next.email;
        if (!email.empty() && email != next.email) {
            next.email = email;
            revoked = !wasAnonymous;
        }
        if (!hash.empty()) {
            next.passwordHash = hash;
            next.passwordUpdatedAt = now;
            revoked = revoked || !wasAnonymous;
        }
        if (revoked) {
            // A new password or e-mail ends every earlier session of the account.
            ++next.tokenEpoch;
            next.validSince = now / 1000;
        }
        std::string refreshHash, refresh = newRefreshToken(refreshHash);
        if (!commit(next, revoked, refreshHash))
            return error("INTERNAL_ERROR", 500);
        // The index follows only once the commit has succeeded. The new e-mail cannot be empty
        // here, because the code above replaces it only with a non-empty one.
        if (next.email != oldEmail) {
            if (!oldEmail.empty())
                byEmail_.erase(oldEmail);
            byEmail_[next.email] = next.localId;
        }
        it->second = next;
        reply = userInfo(next);
        // userInfo() builds the full lookup record; these fields are not part of the update
        // answer. The tokens are merged in afterwards.
        reply.erase("validSince");
        reply.erase("disabled");
        reply.erase("lastLoginAt");
        reply.erase("createdAt");
        reply.erase("customAuth");
        reply.update(tokens(next, refresh));
        reply["kind"] = "identitytoolkit#SetAccountInfoResponse";
    }
    if (revoked && onTokensRevoked)
        onTokensRevoked();
    return {200, reply};
}

// Creates a reset code and leaves the mail as a file in outboxDir; with no outboxDir set, neither
// is made. The answer is the same in each case, even if the file cannot be written, which only the
// log shows.
AuthService::Reply AuthService::sendOobCode(const json& body) {
    std::string type = text(body, "requestType");
    if (type != "PASSWORD_RESET")
        return error("OPERATION_NOT_ALLOWED");
    std::string email = lower(text(body, "email"));
    if (!validEmail(email))
        return error("INVALID_EMAIL");
    std::lock_guard lock(mutex_);
    auto it = byEmail_.find(email);
    // Unknown addresses get the same answer: the reply never tells whether an account exists.
    if (it != byEmail_.end() && !options_.outboxDir.empty()) {
        // The plain code goes only into the mail; the table gets its hash, the key by which
        // resetPassword() finds it.
        std::string code = Crypto::base64Url(Crypto::randomBytes(24));
        run(db_, "INSERT INTO oobCodes VALUES (?1, ?2, ?3)",
            {Crypto::hex(Crypto::sha256(code)), it->second,
             std::to_string(nowMs() + oobCodeLifetimeMs)});
        std::string name = options_.outboxDir + "/" + std::to_string(nowMs()) + "-" +
                           Crypto::hex(Crypto::randomBytes(4)) + ".eml";
        std::string mail = "To: " + email + "\r\nSubject: Reset your password\r\n\r\n" +
                           "Use this code to choose a new password (valid for one hour):\r\n" +
                           "oobCode=" + code + "\r\n";
        // O_EXCL refuses to reuse an existing file, and the random part of the name keeps two
        // mails of the same millisecond apart. Mode 0600 limits the file to the server's own user,
        // since it contains a usable code.
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) {
            bool ok = ::write(fd, mail.data(), mail.size()) == static_cast<ssize_t>(mail.size());
            ::close(fd);
            if (!ok)
                ServerLog::error("password reset: cannot write the mail to the outbox");
        } else {
            ServerLog::error("password reset: cannot write to the outbox " + options_.outboxDir);
        }
    }
    return {200, {{"kind", "identitytoolkit#GetOobConfirmationCodeResponse"}, {"email", email}}};
}

// Works in two ways: without newPassword it only tests the code and returns the account's e-mail,
// leaving the code usable; with newPassword it sets the password and uses up the code.
AuthService::Reply AuthService::resetPassword(const json& body) {
    std::string code = text(body, "oobCode");
    std::string password = text(body, "newPassword");
    if (code.empty())
        return error("MISSING_OOB_CODE");
    if (body.contains("newPassword") && password.size() < minPasswordLength)
        return error("WEAK_PASSWORD : Password should be at least 6 characters");
    std::string hash;
    if (!password.empty()) {
        hash = Crypto::hashPassword(password, options_.scryptCostLog2);
        if (hash.empty())
            return error("INTERNAL_ERROR", 500);
    }
    json reply;
    {
        std::lock_guard lock(mutex_);
        std::vector<std::vector<std::string>> rows;
        std::string key = Crypto::hex(Crypto::sha256(code));
        run(db_, "SELECT localId, expiresAt FROM oobCodes WHERE hash = ?1", {key}, &rows);
        if (rows.empty())
            return error("INVALID_OOB_CODE");
        if (std::stoll(rows[0][1]) < nowMs())
            return error("EXPIRED_OOB_CODE");
        auto it = accounts_.find(rows[0][0]);
        if (it == accounts_.end())
            return error("INVALID_OOB_CODE");
        reply = {{"kind", "identitytoolkit#ResetPasswordResponse"},
                 {"email", it->second.email},
                 {"requestType", "PASSWORD_RESET"}};
        if (hash.empty())
            return {200, reply};
        Account next = it->second;
        next.passwordHash = hash;
        next.passwordUpdatedAt = nowMs();
        ++next.tokenEpoch;
        next.validSince = next.passwordUpdatedAt / 1000;
        // The code is deleted in the same transaction as the password change, so it cannot survive
        // a successful reset or be lost in a failed one. The empty refreshHash means no new
        // session: every old one ends and the user signs in again.
        if (!commit(next, true, {},
                    [&] { return run(db_, "DELETE FROM oobCodes WHERE hash = ?1", {key}); }))
            return error("INTERNAL_ERROR", 500);
        it->second = next;
    }
    if (onTokensRevoked)
        onTokensRevoked();
    return {200, reply};
}

AuthService::Reply AuthService::lookup(const json& body) {
    Account account;
    Reply failure;
    if (!accountFor(body, account, failure))
        return failure;
    return {200,
            {{"kind", "identitytoolkit#GetAccountInfoResponse"}, {"users", {userInfo(account)}}}};
}

// Deletes the account with its refresh tokens and reset codes in one transaction, then drops it
// from the maps. A failure leaves both the store and memory as they were.
AuthService::Reply AuthService::remove(const json& body) {
    Account account;
    Reply failure;
    if (!accountFor(body, account, failure))
        return failure;
    {
        std::lock_guard lock(mutex_);
        const std::string& id = account.localId;
        bool ok = exec("BEGIN IMMEDIATE");
        ok = ok && run(db_, "DELETE FROM accounts WHERE localId = ?1", {id}) &&
             run(db_, "DELETE FROM refreshTokens WHERE localId = ?1", {id}) &&
             run(db_, "DELETE FROM oobCodes WHERE localId = ?1", {id}) && exec("COMMIT");
        if (!ok) {
            // SQLite may have rolled back by itself after an error; autocommit is off only while a
            // transaction is still open.
            if (!sqlite3_get_autocommit(db_))
                exec("ROLLBACK");
            return error("INTERNAL_ERROR", 500);
        }
        accounts_.erase(account.localId);
        if (!account.email.empty())
            byEmail_.erase(account.email);
    }
    // Both handlers run after the lock is released, the deletion first. `account` is a local copy,
    // so its id is still valid although the map entry is gone.
    if (onAccountDeleted)
        onAccountDeleted(account.localId);
    if (onTokensRevoked)
        onTokensRevoked();
    return {200, {{"kind", "identitytoolkit#DeleteAccountResponse"}}};
}

// Trades a refresh token for a new ID token carrying the account's current epoch. The refresh
// token is not replaced: the same one is returned and stays valid until it is deleted by sign-out,
// a credential change or removal of the account.
AuthService::Reply AuthService::refresh(const std::map<std::string, std::string>& fields) {
    auto field = [&](const char* name) {
        auto it = fields.find(name);
        return it == fields.end() ? std::string() : it->second;
    };
    std::string grant = field("grant_type");
    std::string token = field("refresh_token");
    if (grant.empty())
        return error("MISSING_GRANT_TYPE");
    if (grant != "refresh_token")
        return error("INVALID_GRANT_TYPE");
    if (token.empty())
        return error("MISSING_REFRESH_TOKEN");
    std::lock_guard lock(mutex_);
    std::vector<std::vector<std::string>> rows;
    run(db_, "SELECT localId FROM refreshTokens WHERE hash = ?1",
        {Crypto::hex(Crypto::sha256(token))}, &rows);
    // Revoked and unknown tokens look alike here, because revoking deletes the row.
    if (rows.empty())
        return error("INVALID_REFRESH_TOKEN");
    auto it = accounts_.find(rows[0][0]);
    if (it == accounts_.end())
        return error("USER_NOT_FOUND");
    if (it->second.disabled)
        return error("USER_DISABLED");
    std::string id = idToken(it->second);
    return {200,
            {{"expires_in", std::to_string(options_.tokenLifetimeSeconds)},
             {"token_type", "Bearer"},
             {"refresh_token", token},
             {"id_token", id},
             {"access_token", id},
             {"user_id", it->first},
             {"project_id", options_.projectId}}};
}

}  // namespace backend
