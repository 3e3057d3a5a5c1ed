/*
 * Checks which database reads and writes the server allows a player, a guest and the operator.
 * SetUp gives two anonymous accounts a full record, then the tests act as `me` against `other` and
 * compare the HTTP status, 401 marking a refusal in the tables. Plain cases sit in tables of path
 * and expected status; hidden fields, email queries and friend requests have tests of their own.
 * State is checked through the operator's credential, so a rule under test cannot hide it.
 */
#include "BackendFixture.h"

namespace backend::test {
namespace {

using nlohmann::json;

// Two players, "me" and "other", with full records, and the rules between them.
class AccessRulesTable : public BackendFixture {
protected:
    // The base SetUp must run first: it starts the server and creates `rest`, which the two
    // sign-ups need.
    void SetUp() override {
        BackendFixture::SetUp();
        me = rest->anonymous();
        other = rest->anonymous();
        for (const Rest::Account* a : {&me, &other}) {
            // Both records hold the same email and the same distance, so queries on either field
            // match two players. A friend list holding just "Null" stands for an empty one, and
            // the tests below reset lists to that form.
            json record = {{"gameData",
                            {{"username", "N" + a->uid.substr(0, 4)},
                             {"email", "SECRET@MAIL"},
                             {"totalDistance", 10}}},
                           {"socialData",
                            {{"friendsAdded", {"Null"}},
                             {"friendsPending", {"Null"}},
                             {"lastOnlineTimeStamp", 5}}},
                           {"dailyRewardData", {{"day", 1}}}};
            // Written with the owner's own token, so this also shows that a player may create a
            // whole record of their own.
            ASSERT_EQ(rest->send("PUT", "/users/" + a->uid, record, as(*a)).status, 200);
        }
    }
    // The parameter hides the member `rest` here. `mine("/gameData")` gives "/users/<my
    // uid>/gameData", and no argument gives the whole record.
    std::string mine(const std::string& rest = "") { return "/users/" + me.uid + rest; }
    std::string theirs(const std::string& rest = "") { return "/users/" + other.uid + rest; }
    // Read as operator, so the result is the full stored record whatever the player rules say.
    json socialOf(const Rest::Account& a) {
        return rest->get("/users/" + a.uid + "/socialData", op()).body;
    }

    Rest::Account me, other;
};

TEST_F(AccessRulesTable, Reads) {
    struct Case {
        std::string path;
        bool signedIn;
        int status;
    };
    // A direct read of the other player's email is refused, while their `gameData` as a whole is
    // allowed; the next test shows that it arrives without the email. The root is refused even
    // when signed in, and `serverOn` is readable by guests.
    std::vector<Case> cases = {
        {mine(), true, 200},
        {mine("/gameData/email"), true, 200},
        {theirs("/gameData"), true, 200},
        {theirs("/gameData/username"), true, 200},
        {theirs("/gameData/email"), true, 401},
        {theirs("/socialData"), true, 200},
        {theirs("/dailyRewardData"), true, 401},
        {"/users", true, 200},
        {"/", true, 401},
        {"/serverData", true, 200},
        {"/serverData/serverOn", false, 200},
        {theirs("/gameData"), false, 401},
        {"/elsewhere", true, 401},
    };
    for (const Case& c : cases) {
        // A guest sends an empty query, so the request has no `auth` parameter at all.
        Reply r = rest->get(c.path, c.signedIn ? as(me) : "");
        EXPECT_EQ(r.status, c.status) << c.path << (c.signedIn ? " signed in" : " guest");
    }
}

TEST_F(AccessRulesTable, OtherPlayersEmailIsStrippedFromReadsAndQueries) {
    EXPECT_EQ(rest->get(mine("/gameData"), as(me)).body["email"], "SECRET@MAIL");
    json theirRecord = rest->get(theirs("/gameData"), as(me)).body;
    EXPECT_FALSE(theirRecord.contains("email"));
    EXPECT_EQ(theirRecord["totalDistance"], 10);
    // Reading the whole record is not refused because of its private parts; they are left out and
    // the rest is returned.
    json node = rest->get(theirs(), as(me)).body;
    EXPECT_FALSE(node["gameData"].contains("email"));
    EXPECT_FALSE(node.contains("dailyRewardData"));
    EXPECT_TRUE(node.contains("socialData"));
    // Both players have distance 10, inside 1 to 100000 and within the limit of 11, so both come
    // back in one reply. The email has to be removed record by record: mine stays, theirs goes.
    Reply board = rest->get("/users", as(me) + Rest::q("orderBy", "\"gameData/totalDistance\"") +
                                          "&startAt=1&endAt=100000&limitToLast=11");
    ASSERT_EQ(board.status, 200);
    EXPECT_FALSE(board.body[other.uid]["gameData"].contains("email"));
    EXPECT_EQ(board.body[me.uid]["gameData"]["email"], "SECRET@MAIL");
    // The match must be made on the stored email, before it is hidden, or the other player's
    // record would drop out and the count would be 1.
    Reply found = rest->get("/users", as(me) + Rest::q("orderBy", "\"gameData/email\"") +
                                          Rest::q("equalTo", "\"SECRET@MAIL\""));
    EXPECT_EQ(found.body.size(), 2u) << "the availability check still counts matches";
}

// A range or a limit on the email would let a player narrow down a hidden address bit by bit, so a
// player may order by email just with `equalTo`.
TEST_F(AccessRulesTable, EmailsAreFoundOnlyByTheExactAddress) {
    std::string by = Rest::q("orderBy", "\"gameData/email\"");
    // The three bytes are U+F8FF in UTF-8, which sorts after ordinary letters, so the range from
    // "SE" to "SE" plus that character covers addresses beginning with "SE".
    std::string prefix = Rest::q("startAt", "\"SE\"") + Rest::q("endAt", "\"SE\xef\xa3\xbf\"");
    for (const std::string& q :
         {by + prefix, by + Rest::q("startAt", "\"A\""), by + Rest::q("endAt", "\"Z\""),
          by + "&limitToFirst=1", by + "&limitToLast=1"})
        EXPECT_EQ(rest->get("/users", as(me) + q).status, 401) << q;
    // Ordering one record's fields by value would reveal whether the email lies in the range. The
    // check accepts any status but 200.
    EXPECT_NE(rest->get(theirs("/gameData"),
                        as(me) + Rest::q("orderBy", "\"$value\"") + Rest::q("startAt", "\"S\""))
                  .status,
              200);
    EXPECT_EQ(rest->get("/users", op() + by + prefix).body.size(), 2u) << "the operator may";
    // A limit is fine next to `equalTo`: two records match and one is returned.
    Reply exact = rest->get(
        "/users", as(me) + by + Rest::q("equalTo", "\"SECRET@MAIL\"") + "&limitToFirst=1");
    EXPECT_EQ(exact.status, 200);
    EXPECT_EQ(exact.body.size(), 1u);
}

TEST_F(AccessRulesTable, Writes) {
    struct Case {
        std::string method, path;
        json body;
        int status;
    };
    std::vector<Case> cases = {
        {"PUT", mine("/gameData/totalCoins"), 50, 200},
        {"PATCH", mine("/dailyRewardData"), {{"day", 2}}, 200},
        {"PUT", theirs("/gameData/totalCoins"), 50, 401},
        {"PUT", theirs("/dailyRewardData/day"), 9, 401},
        {"DELETE", theirs(), nullptr, 401},
        {"PUT", "/serverData/serverOn", false, 401},
        {"PATCH", "/users", {{me.uid + "/gameData/x", 1}, {other.uid + "/gameData/x", 1}}, 401},
        {"PUT", theirs("/socialData/lastOnlineTimeStamp"), 99, 401},
        {"PUT", theirs("/socialData/friendsAdded"), {"Null", me.uid}, 401},
        {"PUT", theirs("/socialData/friendsPending"), {"Null", "someoneElse"}, 401},
        {"PUT", "/users/" + other.uid + "x", {{"gameData", {{"a", 1}}}}, 401},
    };
    for (const Case& c : cases) {
        Reply r = rest->send(c.method, c.path, c.body, as(me));
        EXPECT_EQ(r.status, c.status) << c.method << " " << c.path << " " << c.body.dump();
    }
    EXPECT_EQ(rest->send("PUT", mine("/gameData/x"), 1, "").status, 401) << "guests write nothing";
}

// A player may change another's social record just by adding or removing their own id. The steps
// build on each other, so their order matters.
TEST_F(AccessRulesTable, FriendOperationsOnAnotherPlayersSocialRecord) {
    json social = socialOf(other);
    // Request: append my id to their pending list (whole document, as the game does).
    social["friendsPending"].push_back(me.uid);
    EXPECT_EQ(rest->send("PUT", theirs("/socialData"), social, as(me)).status, 200);
    // Withdraw it again.
    social["friendsPending"] = {"Null"};
    EXPECT_EQ(rest->send("PUT", theirs("/socialData"), social, as(me)).status, 200);
    // Accepting without their request in my pending list is refused.
    json accept = socialOf(other);
    // The same `accept` document is sent twice, refused here and allowed further down. What
    // changes in between is my own pending list, which is where the server must look for their
    // request.
    accept["friendsAdded"].push_back(me.uid);
    EXPECT_EQ(rest->send("PUT", theirs("/socialData"), accept, as(me)).status, 401);
    // They ask me; now I may add myself to their friends.
    json mineSocial = socialOf(me);
    mineSocial["friendsPending"].push_back(other.uid);
    // Sent as `other`, who puts their id in my pending list; this is the request that makes the
    // next write legal.
    ASSERT_EQ(rest->send("PUT", mine("/socialData"), mineSocial, as(other)).status, 200);
    EXPECT_EQ(rest->send("PUT", theirs("/socialData"), accept, as(me)).status, 200);
    EXPECT_EQ(socialOf(other)["friendsAdded"], json({"Null", me.uid}));
    // Unfriend: remove my id from their friends.
    accept["friendsAdded"] = {"Null"};
    EXPECT_EQ(rest->send("PUT", theirs("/socialData"), accept, as(me)).status, 200);
    // Removing somebody else's id is refused.
    json third = socialOf(other);
    // The operator plants the foreign id, since `me` would be refused. Taking it out again is then
    // the sole change in the player's write.
    third["friendsPending"] = {"Null", "third"};
    ASSERT_EQ(rest->send("PUT", theirs("/socialData"), third, op()).status, 200);
    third["friendsPending"] = {"Null"};
    EXPECT_EQ(rest->send("PUT", theirs("/socialData"), third, as(me)).status, 401);
}

}  // namespace
}  // namespace backend::test
