/*
 * Tests the database client from the bottom up: first the ordering of snapshot children and the
 * text of query parameters, which need no server, then single reads and live listening against a
 * real local BackendServer. The fixture signs in anonymously, because the paths the tests write to
 * contain the user's id. Every request ends only while the HTTP client is being polled, so the
 * tests start it, poll until it is done and then read the result.
 */
#include <gtest/gtest.h>

#include "platform/base/Log.h"
#include "platform/net/AuthClient.h"
#include "platform/net/DatabaseClient.h"
#include "tests/platform/backend_client_server.h"

using namespace backend_client_test;
using namespace platform;

namespace {

// Keeps the order of children(), which is what the ordering test compares.
std::vector<std::string> keys(const DatabaseSnapshot& s) {
    std::vector<std::string> out;
    for (const DatabaseSnapshot& c : s.children())
        out.push_back(c.key());
    return out;
}

}  // namespace

TEST(DatabaseSnapshot, ChildrenComeInTheQuerysOrder) {
    const RestJson value = {{"b", {{"d", 3}}},       {"10", {{"d", "x"}}}, {"a", {{"d", true}}},
                            {"9", {{"d", nullptr}}}, {"-2", {{"d", 3}}},   {"c", {{"d", false}}},
                            {"007", {{"d", 1.5}}}};
    using O = DatabaseQuery::Order;
    // Keys that read as integers come first, by number: -2, 7 (written "007"), 9, 10. The others
    // follow as text.
    EXPECT_EQ(keys(DatabaseSnapshot("k", value, O::Key)),
              (std::vector<std::string>{"-2", "007", "9", "10", "a", "b", "c"}));
    // Ordered by the value of d: null, false, true, then numbers, then strings. "b" and "-2" both
    // hold 3, and the key decides between them, so the integer key goes first.
    EXPECT_EQ(keys(DatabaseSnapshot("k", value, O::Child, DatabasePath::parse("d"))),
              (std::vector<std::string>{"9", "c", "a", "007", "-2", "b", "10"}));
    // Both read as 7, so the number cannot separate them, and the shorter spelling goes first.
    EXPECT_LT(DatabaseSnapshot::compareKeys("7", "007"), 0);
    // The first is the largest 32-bit integer. The second no longer fits and counts as text, which
    // sorts after every integer key.
    EXPECT_LT(DatabaseSnapshot::compareKeys("2147483647", "2147483648"), 0);
    EXPECT_GT(DatabaseSnapshot::compareKeys("2147483648", "5"), 0) << "out of range is text";
    EXPECT_GT(DatabaseSnapshot::compareValues(RestJson::object(), RestJson()), 0);
    EXPECT_GT(DatabaseSnapshot::compareValues(RestJson::object(), "z"), 0);
}

TEST(DatabaseQuery, ParametersAreJsonAndEncoded) {
    DatabaseQuery q(DatabasePath::parse("users"));
    // startAt takes a value and a key, so that the range can begin at one particular child among
    // those with equal values. They are sent as two JSON values joined by a comma, and the quotes,
    // slash and comma are then percent-encoded.
    q.orderByChild("gameData/totalDistance").startAt(100, "dino42").limitToLast(3);
    EXPECT_EQ(q.error(), "");
    EXPECT_EQ(q.parameters(),
              "orderBy=%22gameData%2FtotalDistance%22&startAt=100%2C%22dino42%22&limitToLast=3");
    struct Case {
        DatabaseQuery query;
        const char* why;
    };
    // A faulty query does not fail while it is being put together; it keeps a message that error()
    // returns. The cases are a bound without an ordering, equalTo together with startAt, a child
    // path with "..", and an account id that contains a slash.
    const Case bad[] = {
        {DatabaseQuery(DatabasePath::parse("users")).equalTo("x"), "needs an ordering"},
        {DatabaseQuery(DatabasePath::parse("users")).orderByKey().equalTo("a").startAt("b"),
         "cannot be combined"},
        {DatabaseQuery(DatabasePath::parse("users")).orderByChild("a/../b"), "order by child"},
        {DatabaseQuery(DatabasePath().account("x/y")).orderByKey(), "account id"},
    };
    for (const Case& c : bad)
        EXPECT_NE(c.query.error().find(c.why), std::string::npos) << c.query.error();
}

class DatabaseClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        ASSERT_TRUE(server.start());
        // The database client is handed this object, so it is created first.
        auth = std::make_unique<AuthClient>(http, AuthEndpoints::under(server.url(), "local"), "");
        data = std::make_unique<DatabaseClient>(http, server.url(), auth.get());
        auto p = auth->signInAnonymously();
        // Sign-in has to finish before a test starts: the user id that mine() puts into each path
        // comes from it.
        pollUntil(http, [&] { return p.done(); });
        ASSERT_TRUE(p.succeeded()) << p.error();
    }
    DatabasePath mine(const char* child) const {
        return DatabasePath().child("users").account(auth->userId()).childPath(child);
    }
    void write(const DatabasePath& path, const RestJson& value) {
        auto p = data->rest().put(path, value);
        pollUntil(http, [&] { return p.done(); });
        // A fatal check inside a helper leaves only the helper; the calling test still goes on to
        // its next line.
        ASSERT_TRUE(p.succeeded()) << p.error();
    }

    // Tokens last only briefly here, so that a test can see one run out. Members are destroyed in
    // reverse order: the database client goes first, then the sign-in, the HTTP client and the
    // server they use.
    BackendServer server{{"--keep-alive", "1", "--token-lifetime", "3"}};
    HttpClient http;
    std::unique_ptr<AuthClient> auth;
    std::unique_ptr<DatabaseClient> data;
};

TEST_F(DatabaseClientTest, OneShotQueriesFindAccountsAndRanks) {
    write(mine("gameData"), {{"username", "ALPHA"}, {"totalDistance", 40}});
    DatabaseQuery exists(DatabasePath::parse("users"));
    // The children of users are keyed by account id, so this finds the one account that has just
    // been written.
    exists.orderByKey().equalTo(auth->userId());
    auto found = data->once(exists);
    EXPECT_FALSE(found.done());
    pollUntil(http, [&] { return found.done(); });
    ASSERT_TRUE(found.succeeded()) << found.error();
    EXPECT_EQ(found.value().childCount(), 1u);

    DatabaseQuery nobody(DatabasePath::parse("users"));
    nobody.orderByChild("gameData/username").equalTo("NOBODY");
    auto none = data->once(nobody);
    pollUntil(http, [&] { return none.done(); });
    // A query that matches nothing succeeds with an empty snapshot; it is not an error.
    ASSERT_TRUE(none.succeeded()) << none.error();
    EXPECT_EQ(none.value().childCount(), 0u);

    // No test here writes this value, so the server has to provide it itself.
    DatabaseQuery seed(DatabasePath::parse("serverData/weeklyRunSeed"));
    auto s = data->once(seed);
    pollUntil(http, [&] { return s.done(); });
    ASSERT_TRUE(s.succeeded()) << s.error();
    EXPECT_EQ(s.value().value(), 1);
}

TEST_F(DatabaseClientTest, ALiveValueReportsNowThenEachChangeAcrossReconnections) {
    write(mine("gameData"), {{"totalDistance", 1}});
    std::vector<RestJson> seen;
    // The callback writes to `seen` by reference. `seen` is declared before the listener and so
    // outlives it.
    auto live = data->listen(DatabaseQuery(mine("gameData/totalDistance")),
                             [&](const DatabaseSnapshot& s) { seen.push_back(s.value()); });
    ASSERT_TRUE(live);
    EXPECT_TRUE(seen.empty()) << "never inside the call";
    pollUntil(http, [&] { return seen.size() == 1; });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], 1);
    // Writes the parent of the value listened to: the listener must pick its own part out of a
    // change made higher up. The next write goes to the value itself.
    write(mine("gameData"), {{"totalDistance", 2}});
    pollUntil(http, [&] { return seen.size() == 2; });
    write(mine("gameData/totalDistance"), 3);
    pollUntil(http, [&] { return seen.size() == 3; });
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1], 2);
    EXPECT_EQ(seen[2], 3);

    // The token runs out: the stream is revoked, opened again with a fresh token, and
    // changes keep coming, each once.
    pollUntil(
        http, [&] { return live->reconnects() > 0 && live->connected(); }, 8);
    EXPECT_GT(live->reconnects(), 0);
    // If the reopened stream had reported the unchanged 3 again, `seen` would already hold four
    // entries and the last one would not be 4.
    write(mine("gameData/totalDistance"), 4);
    pollUntil(http, [&] { return seen.size() == 4; });
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[3], 4);
    // Counts the values reported, and opening the stream again added nothing to it.
    EXPECT_EQ(live->revision(), 4u);
    live.reset();
    // An account id with a path in it makes the query invalid, and listen then returns null
    // instead of a listener.
    EXPECT_EQ(data->listen(DatabaseQuery(DatabasePath().account("../x"))), nullptr);
}
