/*
 * Runs the account and database clients against a live backend process on loopback, and against
 * canned servers for malformed, oversized or unusual answers. Client calls hand back a promise
 * that is still pending, so each test starts a call, pumps the HTTP client through settle,
 * pollUntil or engine frames, and only then reads the result. The suite shares one backend, while
 * each test gets its own folder, HTTP client, AuthClient and RestClient. Accounts stay on that
 * backend unless a test deletes them, so tests that register an e-mail address each use a
 * different one.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/net/AuthClient.h"
#include "platform/net/DatabasePath.h"
#include "platform/net/RestClient.h"
#include "tests/platform/backend_client_server.h"

using namespace backend_client_test;
using namespace platform;

namespace {

// A record as the game's records read themselves.
struct Score {
    std::string username;
    int totalDistance = 0;
    // A field absent from the document falls back to its default, so {"username": "RUNNER"} alone
    // reads with totalDistance 0.
    void fromJson(const RestJson& j) {
        username = j.value("username", "");
        totalDistance = j.value("totalDistance", 0);
    }
};

// A file that cannot be opened reads as an empty string, so a caller that depends on the content
// has to check for that itself.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class RestClientTest : public ::testing::Test {
protected:
    // gtest runs this before it constructs the first fixture, and the order matters: the auth and
    // rest members call server->url() in their initializers.
    static void SetUpTestSuite() {
        Log::setQuiet(true);
        server = new BackendServer();
        ASSERT_TRUE(server->start());
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    // Waits for the promise to finish either way; success is left to the caller. The ASSERT
    // returns from settle only, so after a timeout the calling test carries on with the failure
    // already recorded.
    template <class T>
    void settle(const RestPromise<T>& p) {
        pollUntil(http, [&] { return p.done(); });
        ASSERT_TRUE(p.done());
    }
    // Uses EXPECT because gtest's fatal assertions compile only in functions that return void, and
    // this one returns the user.
    AuthUser signIn(AuthClient& auth) {
        auto p = auth.signInAnonymously();
        settle(p);
        EXPECT_TRUE(p.succeeded()) << p.error();
        return p.value();
    }

    static inline BackendServer* server = nullptr;
    // Members are built in this order and destroyed in reverse: sessionFile needs the folder's
    // path, auth and rest are given http, and rest takes the address of auth. Keep the order when
    // adding members.
    TempFolder folder;
    HttpClient http;
    std::string sessionFile = folder.path() + "/session.json";
    AuthClient auth{http, AuthEndpoints::under(server->url(), "local"), sessionFile};
    RestClient rest{http, server->url(), &auth};
};

}  // namespace

// Takes one document through put, get, remove and a read of nothing, with real engine frames doing
// the polling instead of settle. Each loop allows 2000 frames with a 1 ms sleep, so a lost answer
// ends the test after a few seconds.
TEST_F(RestClientTest, PromisesResolveInALaterFrame) {
    Engine engine;
    engine.addSystem(&http);
    auto signedIn = auth.signInAnonymously();
    EXPECT_FALSE(signedIn.done()) << "never inside the call";
    // Taken after the call returns, so a larger count later shows that at least one frame ran
    // before the sign-in resolved.
    const uint64_t asked = Time::frameCount();
    for (int i = 0; i < 2000 && !signedIn.done(); ++i) {
        engine.frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(signedIn.succeeded()) << signedIn.error();
    EXPECT_GT(Time::frameCount(), asked);

    const DatabasePath doc = DatabasePath().child("users").account(auth.userId()).child("gameData");
    auto put = rest.put(doc, {{"username", "RUNNER"}, {"totalDistance", 812}});
    EXPECT_FALSE(put.done());
    for (int i = 0; i < 2000 && !put.done(); ++i) {
        engine.frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(put.succeeded()) << put.error();
    EXPECT_EQ(put.value()["totalDistance"], 812);

    auto got = rest.get<Score>(doc);
    EXPECT_FALSE(got.done());
    for (int i = 0; i < 2000 && !got.done(); ++i) {
        engine.frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(got.succeeded()) << got.error();
    EXPECT_EQ(got.value().username, "RUNNER");
    EXPECT_EQ(got.value().totalDistance, 812);

    auto gone = rest.remove(doc);
    for (int i = 0; i < 2000 && !gone.done(); ++i) {
        engine.frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(gone.succeeded()) << gone.error();
    // A typed get of an empty location fails, because there is nothing to fill a Score from.
    // getTagged treats the same situation as a success with a null value.
    auto missing = rest.get<Score>(doc);
    for (int i = 0; i < 2000 && !missing.done(); ++i) {
        engine.frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(missing.failed()) << "no document is not a record";
    // The engine is a local that dies at the end of this test while http belongs to the fixture,
    // so the registration is taken back first.
    engine.removeSystem(&http);
}

TEST_F(RestClientTest, UnsafeIdsAreRefusedBeforeAnyRequest) {
    // Each id would change the shape of the request if pasted into a URL: a slash adds a level,
    // ".." climbs one, "?" starts a query, "#" a fragment and "%2F" is an escaped slash. The empty
    // id, the dot and the space are refused as well.
    const char* ids[] = {"a/b", "..", "abc?auth=x", "", "x.y", "a#b", "a b", "%2F"};
    for (const char* id : ids) {
        const DatabasePath path = DatabasePath().child("users").account(id).child("gameData");
        EXPECT_FALSE(path.valid()) << id;
        auto p = rest.getJson(path);
        EXPECT_EQ(http.activeCount(), 0u) << id << ": nothing was sent";
        // A refusal decided locally still waits for the next poll, so callers can rely on no
        // promise being done when the call returns.
        EXPECT_FALSE(p.done()) << id;
        http.poll();
        EXPECT_TRUE(p.failed()) << id;
    }
    EXPECT_FALSE(DatabasePath::parse("users/../serverData").valid());
    EXPECT_FALSE(DatabasePath().child("a]").valid());
    // child() is more lenient than account(): it accepts "?" and percent-encodes it. The letter ë
    // is the two UTF-8 bytes C3 AB, which gives %C3%AB, and "?" gives %3F; the slash between
    // segments stays as it is.
    EXPECT_EQ(DatabasePath().child("users").child("Zoë?").encoded(), "users/Zo%C3%AB%3F");
}

TEST_F(RestClientTest, AnExpiredTokenIsRefreshedAndTheRequestSucceeds) {
    BackendServer shortLived({"--token-lifetime", "2"});
    ASSERT_TRUE(shortLived.start());
    HttpClient near;  // closed before the server, which waits for open connections
    // One client sees the expiry coming; the other's clock stands still, so only the
    // database can tell it the token has expired.
    AuthClient ahead(near, AuthEndpoints::under(shortLived.url(), "local"), "");
    AuthClient frozen(near, AuthEndpoints::under(shortLived.url(), "local"), "");
    frozen.setClock([] { return 0.0; });
    RestClient restAhead(near, shortLived.url(), &ahead);
    RestClient restFrozen(near, shortLived.url(), &frozen);
    for (AuthClient* who : {&ahead, &frozen}) {
        auto p = who->signInAnonymously();
        pollUntil(near, [&] { return p.done(); });
        ASSERT_TRUE(p.succeeded()) << p.error();
    }
    // Just over the 2 second token lifetime, so both tokens have run out before either client
    // writes.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    for (auto* pair : {&restAhead, &restFrozen}) {
        AuthClient& who = pair == &restAhead ? ahead : frozen;
        // Both clients owe the caller the same thing, one promise that succeeds. Getting a new
        // token happens behind it, whether before the write is sent or after the database turns it
        // down.
        auto p = pair->put(DatabasePath().child("users").account(who.userId()).child("gameData"),
                           {{"totalDistance", 5}});
        pollUntil(near, [&] { return p.done(); });
        EXPECT_TRUE(p.succeeded()) << p.error();
    }
}

TEST_F(RestClientTest, TheSessionSurvivesARestartWithoutThePassword) {
    const std::string password = "tobrin-secret-77";
    auto created = auth.signInAnonymously();
    settle(created);
    // Remembered before the link, so the checks below can tell an upgraded account from a newly
    // made one.
    const std::string uid = auth.userId();
    auto linked = auth.linkWithEmail("runner@example.com", password);
    settle(linked);
    ASSERT_TRUE(linked.succeeded()) << linked.error();
    EXPECT_EQ(linked.value().uid, uid) << "the upgrade keeps the account";
    EXPECT_FALSE(auth.isAnonymous());

    struct stat st {};
    // The mask keeps only the permission bits, and 0600 is read and write for the owner alone. The
    // stat also proves the file exists, without which the password search below would pass on an
    // empty read.
    ASSERT_EQ(::stat(sessionFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "owner-only";
    EXPECT_EQ(readFile(sessionFile).find(password), std::string::npos);

    // A second client on the same session file stands for the restarted game; it gets nothing from
    // auth but what was written to disk.
    AuthClient restarted(http, AuthEndpoints::under(server->url(), "local"), sessionFile);
    auto restored = restarted.restoreSession();
    settle(restored);
    ASSERT_TRUE(restored.succeeded()) << restored.error();
    EXPECT_EQ(restarted.userId(), uid);
    EXPECT_EQ(restarted.email(), "runner@example.com");

    // The local half of signing out is immediate: both checks below hold without a poll in
    // between.
    restarted.signOut();
    EXPECT_FALSE(restarted.signedIn());
    EXPECT_FALSE(restarted.hasStoredSession());
    // The client is a temporary that is destroyed before the poll, yet its promise still resolves.
    // With no stored session left the refusal needs no server, so a single poll is enough.
    auto again = AuthClient(http, AuthEndpoints::under(server->url(), "local"), sessionFile)
                     .restoreSession();
    http.poll();
    EXPECT_TRUE(again.failed());
}

TEST_F(RestClientTest, SigningOutEndsTheSessionOnTheServiceToo) {
    signIn(auth);
    const std::string stored = readFile(sessionFile);
    ASSERT_FALSE(stored.empty());
    auth.signOut();
    // signOut gives the test no promise to wait on, so it waits until no request is active.
    // Otherwise the restore below could reach the service before the sign-out did.
    pollUntil(http, [&] { return http.activeCount() == 0; });
    // A copy of the session taken before the sign-out no longer signs anybody in.
    std::ofstream(sessionFile) << stored;
    AuthClient copy(http, AuthEndpoints::under(server->url(), "local"), sessionFile);
    auto restored = copy.restoreSession();
    // Here the session file is back in place, so the refusal has to come from the service and
    // takes a full round trip.
    settle(restored);
    EXPECT_TRUE(restored.failed());
}

TEST_F(RestClientTest, AccountOperationsReportTheServiceErrorCode) {
    auto made = auth.createUserWithEmail("codes@example.com", "good-password");
    settle(made);
    ASSERT_TRUE(made.succeeded()) << made.error();
    auto wrong = auth.signInWithEmail("codes@example.com", "not-the-password");
    settle(wrong);
    EXPECT_TRUE(wrong.failed());
    EXPECT_EQ(wrong.status(), 400);
    EXPECT_TRUE(wrong.error() == "INVALID_LOGIN_CREDENTIALS" || wrong.error() == "INVALID_PASSWORD")
        << wrong.error();
    auto taken = auth.createUserWithEmail("codes@example.com", "good-password");
    settle(taken);
    EXPECT_EQ(taken.error(), "EMAIL_EXISTS");

    // The call names no account and acts on the one signed in, so the failed sign-in and the
    // failed registration above must have left the first session untouched.
    auto changed = auth.updatePassword("newer-password");
    settle(changed);
    EXPECT_TRUE(changed.succeeded()) << changed.error();
    auto reset = auth.sendPasswordResetEmail("codes@example.com");
    settle(reset);
    EXPECT_TRUE(reset.succeeded()) << reset.error();
    auto deleted = auth.deleteAccount();
    settle(deleted);
    EXPECT_TRUE(deleted.succeeded()) << deleted.error();
    EXPECT_FALSE(auth.signedIn());
    // Uses the password that was valid until the deletion, so the failure shows that the account
    // is gone and not that the password is wrong.
    auto gone = auth.signInWithEmail("codes@example.com", "newer-password");
    settle(gone);
    EXPECT_TRUE(gone.failed());
}

TEST_F(RestClientTest, BadServersEndInTheFailurePath) {
    const int closed = closedPort();
    // The body {"a": [1, is exactly the 9 bytes announced, so the HTTP exchange is complete and
    // only the JSON is cut off.
    CannedServer malformed(
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 9\r\n\r\n{\"a\": "
        "[1,");
    // 16 bytes past the largest answer the client accepts.
    const std::string big(RestClient::kMaxAnswerBytes + 16, '7');
    CannedServer oversized("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(big.size()) +
                           "\r\n\r\n" + big);
    // 100,000 nested arrays: copying or writing such a value would overflow the stack.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    CannedServer nested("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(deep.size()) +
                        "\r\n\r\n" + deep);
    const std::string bases[] = {"http://127.0.0.1:" + std::to_string(closed) + "/",
                                 malformed.url(), oversized.url(), nested.url()};
    for (const std::string& base : bases) {
        RestClient bad(http, base, nullptr);
        auto p = bad.getJson(DatabasePath::parse("serverData/weeklyRunSeed"));
        EXPECT_FALSE(p.done());
        settle(p);
        EXPECT_TRUE(p.failed()) << base;
        EXPECT_FALSE(p.error().empty()) << base;
    }
    RestClient plain(http, "http://example.com/", nullptr);
    EXPECT_TRUE(plain.insecure()) << "a token would travel in the clear";
    auto p = plain.getJson(DatabasePath::parse("serverData"));
    // The refusal comes before any connection is opened, and it still arrives through the promise
    // like the failures above.
    EXPECT_EQ(http.activeCount(), 0u);
    settle(p);
    EXPECT_TRUE(p.failed());
}

TEST_F(RestClientTest, NoTokenOrPasswordReachesTheLog) {
    Log::setCapture(true);
    Log::clearCaptured();
    const std::string password = "log-me-never-42";
    auto made = auth.createUserWithEmail("quiet@example.com", password);
    settle(made);
    // The wrong password contains the right one, so a log line quoting either attempt is caught by
    // the single search below.
    auto bad = auth.signInWithEmail("quiet@example.com", "wrong-" + password);
    settle(bad);
    auto refused = rest.getJson(DatabasePath::parse("nowhere/at/all"));
    settle(refused);
    const std::string log = Log::captured();
    const std::string session = readFile(sessionFile);
    Log::setCapture(false);
    // An empty log would satisfy every search below without proving anything.
    EXPECT_FALSE(log.empty());
    EXPECT_EQ(log.find(password), std::string::npos);
    // With exceptions turned off, malformed text gives a value that is not an object, which the
    // next line catches as a test failure.
    const RestJson stored = RestJson::parse(session, nullptr, false);
    ASSERT_TRUE(stored.is_object());
    const std::string refresh = stored.value("refreshToken", "");
    // Searching for an empty string matches at position 0, so the token must have content for the
    // last check to mean anything.
    ASSERT_FALSE(refresh.empty());
    EXPECT_EQ(log.find(refresh), std::string::npos);
}

// A write with the tag of what it read lands; a write with a stale tag is refused with the
// document as it is now and its tag, so the writer can merge and send again.
TEST_F(RestClientTest, ConditionalWritesCarryTheTagAndA412AnswersWithTheCurrentValue) {
    signIn(auth);
    const DatabasePath doc =
        DatabasePath().child("users").account(auth.userId()).child("socialData");
    auto empty = rest.getTagged(doc);
    settle(empty);
    ASSERT_TRUE(empty.succeeded()) << empty.error();
    EXPECT_TRUE(empty.value().value.is_null());
    ASSERT_FALSE(empty.value().etag.empty()) << "an empty location has a tag too";

    auto first = rest.putIfMatch(doc, {{"friendsAdded", {"A"}}}, empty.value().etag);
    settle(first);
    ASSERT_TRUE(first.succeeded()) << first.error();
    EXPECT_EQ(first.status(), 200);
    EXPECT_FALSE(first.value().conflict);
    EXPECT_EQ(first.value().value["friendsAdded"][0], "A");
    const std::string tagAfterFirst = first.value().etag;
    EXPECT_FALSE(tagAfterFirst.empty());
    EXPECT_NE(tagAfterFirst, empty.value().etag);

    auto stale = rest.putIfMatch(doc, {{"friendsAdded", {"B"}}}, empty.value().etag);
    settle(stale);
    // A 412 is a successful promise with conflict set, not a failure. Callers must look at
    // conflict before they take the write as stored.
    ASSERT_TRUE(stale.succeeded()) << stale.error();
    EXPECT_EQ(stale.status(), 412);
    EXPECT_TRUE(stale.value().conflict);
    EXPECT_EQ(stale.value().value["friendsAdded"][0], "A") << "the body is the current value";
    EXPECT_EQ(stale.value().etag, tagAfterFirst);

    auto read = rest.getTagged(doc);
    settle(read);
    EXPECT_EQ(read.value().value["friendsAdded"][0], "A") << "the stale write changed nothing";
    EXPECT_EQ(read.value().etag, tagAfterFirst);

    // This tag asks for a write only where nothing is stored. The document still holds "A", so the
    // answer is a conflict.
    auto onlyIfEmpty = rest.putIfMatch(doc, {{"friendsAdded", {"C"}}}, "null_etag");
    settle(onlyIfEmpty);
    EXPECT_TRUE(onlyIfEmpty.value().conflict);

    // The line break inside the tag would end its header line and start a second one, X-Other.
    auto forged = rest.putIfMatch(doc, {{"x", 1}}, "tag\r\nX-Other: 1");
    EXPECT_EQ(http.activeCount(), 0u) << "a tag that adds header lines is never sent";
    settle(forged);
    EXPECT_TRUE(forged.failed());
}

// Only a 200 is a stored write: an error status fails whatever its body.
TEST_F(RestClientTest, AConditionalWriteRefusedByTheRulesFails) {
    // Signing in first makes the refusal about the path written to and not about a missing
    // account.
    signIn(auth);
    auto refused = rest.putIfMatch(DatabasePath::parse("serverData/weeklyRunSeed"), 5, "");
    settle(refused);
    EXPECT_TRUE(refused.failed());
    // A failed promise keeps the HTTP status, so a caller can tell a refusal by the rules from
    // other failures.
    EXPECT_EQ(refused.status(), 401);
}

// A write counts as stored only on a 200: a 204 or another success code is not one.
TEST_F(RestClientTest, AConditionalWriteIsStoredOnlyOnA200) {
    for (const char* status : {"204 No Content", "201 Created", "202 Accepted"}) {
        SCOPED_TRACE(status);
        // Each status gets its own server, because a CannedServer gives the same response for its
        // whole life.
        CannedServer odd(std::string("HTTP/1.1 ") + status +
                         "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        RestClient direct(http, odd.url("/"), nullptr);
        auto p = direct.putIfMatch(DatabasePath::parse("users/someone/gameData"), {{"a", 1}}, "");
        settle(p);
        EXPECT_TRUE(p.failed());
    }
}
