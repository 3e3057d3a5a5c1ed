/*
 * Runs ordered, ranged and limited queries over HTTP against a server and checks which children
 * come back. A JSON object carries no order, so a result is compared as a sorted set of keys, and
 * the order itself is found by asking for one more child at a time. The tests share a small set of
 * users whose values are chosen to tie, to differ in type or to lie next to a range's end. Later
 * tests add lists of their own, try queries that must be refused, and change values to see that
 * the results follow.
 */
#include "BackendFixture.h"

namespace backend::test {
namespace {

using nlohmann::json;

// Keys of a query result in the server's order (the result object itself has no order, so
// the tests sort it again by the same rules through the limit forms).
class Queries : public BackendFixture {
protected:
    // u1 and u2 tie at 10 with usernames in the opposite order to their keys, so a tie broken by
    // anything but the key would show. u9 and u0 hold 100000 and 100001, on either side of the
    // upper bound used below.
    void SetUp() override {
        BackendFixture::SetUp();
        // Every kind of value, ties, and a child without the field.
        json users = {{"u1", {{"gameData", {{"totalDistance", 10}, {"username", "B"}}}}},
                      {"u2", {{"gameData", {{"totalDistance", 10}, {"username", "A"}}}}},
                      {"u3", {{"gameData", {{"totalDistance", 2.5}}}}},
                      {"u4", {{"gameData", {{"totalDistance", "text"}}}}},
                      {"u5", {{"gameData", {{"totalDistance", true}}}}},
                      {"u6", {{"gameData", {{"totalDistance", false}}}}},
                      {"u7", {{"gameData", {{"totalDistance", {{"x", 1}}}}}}},
                      {"u8", {{"gameData", {{"username", "C"}}}}},
                      {"u9", {{"gameData", {{"totalDistance", 100000}}}}},
                      {"u0", {{"gameData", {{"totalDistance", 100001}}}}}};
        ASSERT_EQ(rest->send("PUT", "/users", users, op()).status, 200);
    }
    // The keys picked with limitToFirst=k for k = 1..n, which reveals the order.
    std::vector<std::string> order(const std::string& path, const std::string& query) {
        std::vector<std::string> keys;
        // Each answer should hold one key more than the last, and that key is the k-th in order:
        // {u8} for k = 1, then {u6, u8} for k = 2, makes u6 the second.
        for (size_t k = 1;; ++k) {
            Reply r = rest->get(path, op() + query + "&limitToFirst=" + std::to_string(k));
            EXPECT_EQ(r.status, 200) << r.text;
            // Fewer than k children means that all of them have been seen.
            if (!r.body.is_object() || r.body.size() < k)
                break;
            for (auto& [key, v] : r.body.items())
                if (std::find(keys.begin(), keys.end(), key) == keys.end())
                    keys.push_back(key);
            // The lists here have ten children at most, so this only keeps a faulty answer from
            // looping on.
            if (k > 40)
                break;
        }
        return keys;
    }
    // Sorted as plain strings, so a comparison checks which keys came back and says nothing about
    // their order. Expected lists must be written in string order too. A body that is not an
    // object gives an empty list.
    std::vector<std::string> keysOf(const Reply& r) {
        std::vector<std::string> keys;
        if (r.body.is_object())
            for (auto& [k, v] : r.body.items())
                keys.push_back(k);
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    // The parameter's value is JSON, so dump() supplies the quotes around the child's path.
    static std::string by(const std::string& child) {
        return Rest::q("orderBy", json(child).dump());
    }
};

TEST_F(Queries, ChildOrderPutsNullFalseTrueNumbersStringsObjectsWithTiesByKey) {
    // u8 has no such field and counts as null; then come false, true, the numbers 2.5, 10, 10,
    // 100000 and 100001, the string and the object.
    EXPECT_EQ(
        order("/users", by("gameData/totalDistance")),
        (std::vector<std::string>{"u8", "u6", "u5", "u3", "u1", "u2", "u9", "u0", "u4", "u7"}));
}

TEST_F(Queries, RangesAreInclusiveAndLimitsTakeEnds) {
    std::string q = by("gameData/totalDistance");
    EXPECT_EQ(keysOf(rest->get("/users", op() + q + "&startAt=10&endAt=100000")),
              (std::vector<std::string>{"u1", "u2", "u9"}));
    EXPECT_EQ(keysOf(rest->get("/users", op() + q + "&equalTo=10")),
              (std::vector<std::string>{"u1", "u2"}));
    // The range holds u3, u1, u2 and u9 in that order, and the last two are kept.
    EXPECT_EQ(keysOf(rest->get("/users", op() + q + "&startAt=1&endAt=100000&limitToLast=2")),
              (std::vector<std::string>{"u2", "u9"}));
    // With no upper end, a string as the start also lets in everything that sorts after strings,
    // so the object of u7 is included.
    EXPECT_EQ(keysOf(rest->get("/users", op() + q + Rest::q("startAt", "\"a\""))),
              (std::vector<std::string>{"u4", "u7"}));
    // With no lower end, the result starts with the child that lacks the field, followed by false
    // and true.
    EXPECT_EQ(keysOf(rest->get("/users", op() + q + "&endAt=true")),
              (std::vector<std::string>{"u5", "u6", "u8"}));
    // A query without matches answers with an empty object, not null.
    EXPECT_EQ(rest->get("/users", op() + q + "&equalTo=12345").body, json::object());
}

TEST_F(Queries, KeyArgumentOnBoundsSplitsTies) {
    std::string q = by("gameData/totalDistance");
    // The key after the comma counts among children whose value equals the bound: of the two at
    // 10, u1 comes before "u2" and is dropped.
    EXPECT_EQ(keysOf(rest->get("/users", op() + q + Rest::q("startAt", "10,\"u2\"") + "&endAt=10")),
              (std::vector<std::string>{"u2"}));
    EXPECT_EQ(keysOf(rest->get("/users", op() + q + "&startAt=10" + Rest::q("endAt", "10,\"u1\""))),
              (std::vector<std::string>{"u1"}));
    // The leaderboard's first page: scores 1..100000, start key the score field, last 11.
    Reply page = rest->get("/users", op() + q + Rest::q("startAt", "1,\"totalDistance\"") +
                                         "&endAt=100000&limitToLast=11");
    // The start key would matter only for a child with exactly 1, and there is none. Four users
    // lie in the range, fewer than the limit of 11, so all come back; u0 is one over the end.
    EXPECT_EQ(keysOf(page), (std::vector<std::string>{"u1", "u2", "u3", "u9"}));
}

TEST_F(Queries, KeyOrderPutsIntegerKeysFirstNumerically) {
    json keys = {{"b", 1},   {"10", 1}, {"9", 1},          {"-3", 1}, {"a", 1},
                 {"007", 1}, {"7", 1},  {"2147483648", 1}, {"A", 1}};
    rest->send("PUT", "/k", keys, op());
    // "007" equals 7 as a number and follows the shorter "7". Comparing as strings would have put
    // "10" before "9".
    EXPECT_EQ(order("/k", Rest::q("orderBy", "\"$key\"")),
              (std::vector<std::string>{"-3", "7", "007", "9", "10", "2147483648", "A", "a", "b"}));
    // The bounds follow the key order: "10" lies between "9" and "A" here, although as a string it
    // is less than "9".
    EXPECT_EQ(keysOf(rest->get("/k", op() + Rest::q("orderBy", "\"$key\"") +
                                         Rest::q("startAt", "\"9\"") + Rest::q("endAt", "\"A\""))),
              (std::vector<std::string>{"10", "2147483648", "9", "A"}));
    // A bound on keys has to be a string; the number 3 is refused.
    EXPECT_EQ(rest->get("/k", op() + Rest::q("orderBy", "\"$key\"") + "&startAt=3").status, 400);
}

TEST_F(Queries, ValueOrderAndTheVipLookup) {
    rest->send("PUT", "/serverData/vip", {"Null", "u9", "u1"}, op());
    // No credentials go before the query here, so substr(1) drops the character that would join it
    // to them. The stored list is answered as an object keyed by index: "u1" is at 2.
    Reply r = rest->get("/serverData/vip",
                        Rest::q("orderBy", "\"$value\"").substr(1) + Rest::q("equalTo", "\"u1\""));
    EXPECT_EQ(r.status, 200) << r.text;
    EXPECT_EQ(r.body, json({{"2", "u1"}}));
    rest->send("PUT", "/v", {{"a", 3}, {"b", "x"}, {"c", 1}, {"d", nullptr}, {"e", false}}, op());
    // "d" was written as null, which stores nothing, so it is missing here instead of coming
    // first.
    EXPECT_EQ(order("/v", Rest::q("orderBy", "\"$value\"")),
              (std::vector<std::string>{"e", "c", "a", "b"}));
}

TEST_F(Queries, MalformedQueriesAndMissingIndexAreRefused) {
    Rest::Account player = rest->anonymous();
    std::vector<std::string> bad = {
        "&orderBy=gameData/totalDistance",  // not JSON
        "&limitToFirst=2",                  // no orderBy
        by("gameData/totalDistance") + "&limitToFirst=1&limitToLast=1",
        by("gameData/totalDistance") + "&equalTo=1&startAt=1",
        by("gameData/totalDistance") + "&limitToFirst=x",
        by("gameData/totalDistance") + Rest::q("startAt", "{\"a\":1}"),
        by("gameData/notIndexed"),  // no .indexOn in the rules
    };
    for (const std::string& q : bad) {
        Reply r = rest->get("/users", as(player) + q);
        EXPECT_EQ(r.status, 400) << q;
    }
    // Status 400 is shared with the malformed queries above, so the text is checked to tell this
    // reason apart.
    Reply missing = rest->get("/users", as(player) + by("gameData/level"));
    EXPECT_NE(missing.text.find("Index not defined"), std::string::npos);
    for (const char* child : {"gameData/username", "gameData/totalDistance",
                              "gameData/weeklyRunScore", "gameData/totalGems"})
        EXPECT_EQ(rest->get("/users", as(player) + by(child) + "&limitToLast=1").status, 200)
            << child;
}

TEST_F(Queries, IndexFollowsWrites) {
    std::string q = by("gameData/totalDistance") + "&startAt=1&endAt=100000&limitToLast=1";
    EXPECT_EQ(keysOf(rest->get("/users", op() + q)), std::vector<std::string>{"u9"});
    // u3 rises to 99999.5 and u9 falls from 100000 to 5, so an index still holding the old values
    // would go on answering u9. The PATCH names a deeper path as its key.
    rest->send("PUT", "/users/u3/gameData/totalDistance", 99999.5, op());
    rest->send("PATCH", "/users", {{"u9/gameData/totalDistance", 5}}, op());
    EXPECT_EQ(keysOf(rest->get("/users", op() + q)), std::vector<std::string>{"u3"});
    rest->send("DELETE", "/users/u3", nullptr, op());
    // With u3 deleted, the range holds u9 at 5 and the tie at 10, of which u2 is last by key.
    EXPECT_EQ(keysOf(rest->get("/users", op() + q)), std::vector<std::string>{"u2"});
}

}  // namespace
}  // namespace backend::test
