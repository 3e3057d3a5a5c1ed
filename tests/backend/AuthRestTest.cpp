/*
 * Drives the account endpoints over HTTP: sign-up, linking, sign-in, token refresh, password reset
 * and deletion. Each test gets a fresh server, so accounts and failure counts do not carry over
 * between tests. Replies are checked by status and by the error code that `code` takes from the
 * body. Some tests go on to use the tokens on the database, or look into the server's data folder
 * for the mail it wrote and the files it keeps.
 */
#include "BackendFixture.h"

#include <sys/stat.h>
#include <filesystem>
#include <fstream>

namespace backend::test {
namespace {

using nlohmann::json;

class AuthRest : public BackendFixture {};

// For error replies: a lookup through the const reference needs both keys to be present, and `get`
// throws if the message is not a string.
std::string code(const Reply& r) {
    return r.body["error"]["message"].get<std::string>();
}

TEST_F(AuthRest, AnonymousAccountUpgradesInPlace) {
    Reply anon = rest->auth("signUp", {{"returnSecureToken", true}});
    ASSERT_EQ(anon.status, 200);
    EXPECT_EQ(anon.body["email"], "");
    EXPECT_EQ(anon.body["expiresIn"], "3600");
    std::string uid = anon.body["localId"];
    // Passing the `idToken` turns sign-up into an upgrade of that account. The uid must stay the
    // same, because the player's record is stored under it.
    Reply up = rest->auth("signUp", {{"idToken", anon.body["idToken"]},
                                     {"email", "Player@Example.com"},
                                     {"password", "secret1"},
                                     {"returnSecureToken", true}});
    ASSERT_EQ(up.status, 200) << up.text;
    EXPECT_EQ(up.body["localId"], uid);
    Reply in = rest->auth("signInWithPassword",
                          {{"email", "player@example.com"}, {"password", "secret1"}});
    ASSERT_EQ(in.status, 200);
    EXPECT_EQ(in.body["localId"], uid);
    EXPECT_EQ(in.body["registered"], true);
    Reply look = rest->auth("lookup", {{"idToken", in.body["idToken"]}});
    EXPECT_EQ(look.body["users"][0]["email"], "player@example.com");
    EXPECT_EQ(look.body["users"][0]["providerUserInfo"][0]["providerId"], "password");
}

TEST_F(AuthRest, LinkThroughUpdateKeepsTheAccount) {
    Rest::Account anon = rest->anonymous();
    // The second way to link an email: `update` instead of `signUp`, again keeping the uid and
    // returning a new token.
    Reply link = rest->auth("update", {{"idToken", anon.idToken},
                                       {"email", "link@example.com"},
                                       {"password", "secret1"},
                                       {"returnSecureToken", true}});
    ASSERT_EQ(link.status, 200) << link.text;
    EXPECT_EQ(link.body["localId"], anon.uid);
    EXPECT_FALSE(link.body["idToken"].get<std::string>().empty());
}

TEST_F(AuthRest, ErrorCodesOfTheReference) {
    // The table needs this account for its EMAIL_EXISTS and wrong-password rows.
    rest->emailAccount("taken@example.com", "secret1");
    struct Case {
        std::string op;
        json body;
        std::string code;
    };
    // The upper-case row shows that case does not make a new address. A wrong password and an
    // unknown address get the same code, so the reply does not tell which addresses have accounts.
    // "12345" is refused as too short, while the seven characters of "secret1" pass.
    std::vector<Case> cases = {
        {"signUp", {{"email", "taken@example.com"}, {"password", "secret1"}}, "EMAIL_EXISTS"},
        {"signUp", {{"email", "TAKEN@example.com"}, {"password", "secret1"}}, "EMAIL_EXISTS"},
        {"signUp", {{"email", "new@example.com"}, {"password", "12345"}}, "WEAK_PASSWORD"},
        {"signUp", {{"email", "no-at-sign"}, {"password", "secret1"}}, "INVALID_EMAIL"},
        {"signUp", {{"email", "new@example.com"}}, "MISSING_PASSWORD"},
        {"signInWithPassword",
         {{"email", "taken@example.com"}, {"password", "wrong1"}},
         "INVALID_LOGIN_CREDENTIALS"},
        {"signInWithPassword",
         {{"email", "nobody@example.com"}, {"password", "secret1"}},
         "INVALID_LOGIN_CREDENTIALS"},
        {"lookup", {{"idToken", "garbage"}}, "INVALID_ID_TOKEN"},
        {"delete", {{"idToken", "a.b.c"}}, "INVALID_ID_TOKEN"},
        {"sendOobCode",
         {{"requestType", "VERIFY_EMAIL"}, {"email", "taken@example.com"}},
         "OPERATION_NOT_ALLOWED"},
    };
    for (const Case& c : cases) {
        Reply r = rest->auth(c.op, c.body);
        EXPECT_EQ(r.status, 400) << c.op << " " << c.body.dump();
        // Stops here if there is no error object, since `code` relies on it.
        ASSERT_TRUE(r.body.contains("error")) << r.text;
        // Compares just the start, because the message may carry an explanation after the code.
        EXPECT_EQ(code(r).substr(0, c.code.size()), c.code) << c.op << " " << c.body.dump();
        EXPECT_EQ(r.body["error"]["errors"][0]["message"], r.body["error"]["message"]);
    }
    // Posted through the raw client because `auth` adds the `key` parameter itself.
    auto missingKey = rest->raw().Post("/v1/accounts:signUp", "{}", "application/json");
    ASSERT_TRUE(missingKey);
    EXPECT_EQ(missingKey->status, 403);
}

TEST_F(AuthRest, RepeatedFailedSignInsAreSlowedDown) {
    rest->emailAccount("slow@example.com", "secret1");
    // Five wrong passwords get the ordinary error. The sixth attempt has the right password and is
    // still turned away, so the lock is decided before the password can help.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(code(rest->auth("signInWithPassword",
                                  {{"email", "slow@example.com"}, {"password", "bad-pass"}})),
                  "INVALID_LOGIN_CREDENTIALS");
    Reply locked =
        rest->auth("signInWithPassword", {{"email", "slow@example.com"}, {"password", "secret1"}});
    // 27 is the length of the code; text after it is ignored.
    EXPECT_EQ(code(locked).substr(0, 27), "TOO_MANY_ATTEMPTS_TRY_LATER");
}

TEST_F(AuthRest, RefreshGivesNewIdTokenAndPasswordChangeRevokesOldTokens) {
    Rest::Account a = rest->emailAccount("refresh@example.com", "secret1");
    Reply r = rest->refresh("grant_type=refresh_token&refresh_token=" + a.refreshToken);
    ASSERT_EQ(r.status, 200) << r.text;
    EXPECT_EQ(r.body["user_id"], a.uid);
    EXPECT_EQ(r.body["token_type"], "Bearer");
    EXPECT_EQ(r.body["expires_in"], "3600");
    EXPECT_EQ(rest->get("/users/" + a.uid, "auth=" + r.body["id_token"].get<std::string>()).status,
              200);
    // The token is bogus here too, yet the grant type is what gets reported, so it is checked
    // first.
    EXPECT_EQ(code(rest->refresh("grant_type=password&refresh_token=x")), "INVALID_GRANT_TYPE");
    EXPECT_EQ(code(rest->refresh("grant_type=refresh_token")), "MISSING_REFRESH_TOKEN");
    EXPECT_EQ(code(rest->refresh("grant_type=refresh_token&refresh_token=nope")),
              "INVALID_REFRESH_TOKEN");

    // From here on the tokens in `a` are dead: the old id token fails both for account calls and
    // for the database, and the old refresh token is refused. The change reply carries the id
    // token to go on with.
    Reply change = rest->auth("update", {{"idToken", a.idToken}, {"password", "secret2"}});
    ASSERT_EQ(change.status, 200);
    EXPECT_EQ(code(rest->auth("lookup", {{"idToken", a.idToken}})), "TOKEN_EXPIRED");
    EXPECT_EQ(rest->get("/users/" + a.uid, as(a)).status, 401);
    EXPECT_EQ(code(rest->refresh("grant_type=refresh_token&refresh_token=" + a.refreshToken)),
              "INVALID_REFRESH_TOKEN");
    EXPECT_EQ(rest->auth("lookup", {{"idToken", change.body["idToken"]}}).status, 200);
    EXPECT_EQ(rest->auth("signInWithPassword",
                         {{"email", "refresh@example.com"}, {"password", "secret2"}})
                  .status,
              200);
}

TEST_F(AuthRest, PasswordResetMailGoesToTheOutboxAndItsCodeWorks) {
    rest->emailAccount("reset@example.com", "secret1");
    // The answer is the same 200 as for a known address, but no mail may be written; the count of
    // one file below proves it.
    Reply unknown = rest->auth("sendOobCode",
                               {{"requestType", "PASSWORD_RESET"}, {"email", "ghost@example.com"}});
    EXPECT_EQ(unknown.status, 200) << "unknown addresses are not revealed";
    Reply sent = rest->auth("sendOobCode",
                            {{"requestType", "PASSWORD_RESET"}, {"email", "reset@example.com"}});
    ASSERT_EQ(sent.status, 200);
    std::vector<std::filesystem::path> mails;
    for (auto& e : std::filesystem::directory_iterator(server.dataDir() + "/outbox"))
        mails.push_back(e.path());
    ASSERT_EQ(mails.size(), 1u);
    std::ifstream in(mails[0]);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    size_t at = text.find("oobCode=");
    ASSERT_NE(at, std::string::npos);
    // "oobCode=" has 8 characters, and the code runs up to the carriage return that ends the line.
    // With `at` 100 and the return at 140, the code starts at 108 and is 140 - 100 - 8 = 32
    // characters long.
    std::string oob = text.substr(at + 8, text.find('\r', at) - at - 8);
    EXPECT_EQ(rest->auth("resetPassword", {{"oobCode", oob}, {"newPassword", "secret9"}}).status,
              200);
    EXPECT_EQ(
        rest->auth("signInWithPassword", {{"email", "reset@example.com"}, {"password", "secret9"}})
            .status,
        200);
    // A code works once. The new password is long enough, so the error can come just from the used
    // code.
    EXPECT_EQ(code(rest->auth("resetPassword", {{"oobCode", oob}, {"newPassword", "x123456"}})),
              "INVALID_OOB_CODE");
}

TEST_F(AuthRest, DeleteRemovesTheAccountAndItsRecords) {
    Rest::Account a = rest->anonymous();
    ASSERT_EQ(rest->send("PUT", "/users/" + a.uid + "/gameData", {{"totalCoins", 5}}, as(a)).status,
              200);
    EXPECT_EQ(rest->auth("delete", {{"idToken", a.idToken}}).status, 200);
    // The operator reads null, so the record itself is gone and not merely out of the player's
    // reach. The old token is refused as well.
    EXPECT_EQ(rest->get("/users/" + a.uid, op()).body, nullptr);
    EXPECT_EQ(rest->get("/users/" + a.uid, as(a)).status, 401);
}

TEST_F(AuthRest, SecretsStayOutOfLogsAndFilesAreOwnerOnly) {
    Rest::Account a = rest->emailAccount("quiet@example.com", "hunter22");
    rest->get("/users/" + a.uid, as(a));
    rest->auth("signInWithPassword", {{"email", "quiet@example.com"}, {"password", "wrong99"}});
    for (const char* name :
         {"signing.key", "operator.secret", "database.sqlite", "accounts.sqlite"}) {
        struct stat st {};
        ASSERT_EQ(stat((server.dataDir() + "/" + name).c_str(), &st), 0) << name;
        // 077 masks the permission bits of group and others: mode 0600 gives 0, while 0640 would
        // give 040 and fail.
        EXPECT_EQ(st.st_mode & 077, 0u) << name;
    }
    std::ifstream db(server.dataDir() + "/accounts.sqlite", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(db)), {});
    // SQLite may still hold recent writes in the write-ahead log, so a search of the main file
    // alone could miss them. If there is no log file, nothing is added.
    std::ifstream wal(server.dataDir() + "/accounts.sqlite-wal", std::ios::binary);
    bytes += std::string((std::istreambuf_iterator<char>(wal)), {});
    // The raw bytes are searched for the plain text, so a secret stored in any table or column
    // would be found.
    EXPECT_EQ(bytes.find("hunter22"), std::string::npos) << "passwords are stored only hashed";
    EXPECT_EQ(bytes.find(a.refreshToken), std::string::npos) << "refresh tokens only hashed";
}

}  // namespace
}  // namespace backend::test
