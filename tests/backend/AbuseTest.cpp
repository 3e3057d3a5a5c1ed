// Requests made to break the server's promises, each with the refusal it must get.
#include "BackendFixture.h"

#include <sys/socket.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace backend::test {
namespace {

using nlohmann::json;

class Abuse : public BackendFixture {
protected:
    // For refusals only: the body must hold error.message as a string, or the conversion throws.
    std::string code(const Reply& r) { return r.body["error"]["message"].get<std::string>(); }
};

// Reads a raw reply until the server closes the connection.
std::string untilClosed(RawConnection& c, int timeoutMs) {
    // Waits for a zero byte, which a text reply does not contain, so receive ends only at the
    // close or the timeout. A connection the server keeps open costs the whole timeout.
    return c.receive(timeoutMs, std::string(1, '\0'));
}

// Builds the request as bytes so that it can go out on a RawConnection without waiting for an
// answer. "Connection: close" makes the server end the connection after its reply, which
// untilClosed relies on.
std::string post(const std::string& target, const std::string& body) {
    return "POST " + target + " HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n" +
           "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
           body;
}

// The access rules must be applied before the if-match comparison. A 412 carries the current
// value, so comparing first would hand a stranger the data that the rules keep from him.
TEST_F(Abuse, AConditionalWriteTheRulesRefuseLearnsNothing) {
    Rest::Account me = rest->anonymous(), other = rest->anonymous();
    ASSERT_EQ(rest->send("PUT", "/users/" + other.uid + "/gameData",
                         {{"email", "THEIR@MAIL"}, {"username", "THEM"}}, as(other))
                  .status,
              200);
    ASSERT_EQ(rest->send("PUT", "/users/" + me.uid + "/gameData/email", "MINE@MAIL", as(me)).status,
              200);
    // "x" is the tag of no stored value, so a permitted write with it fails its condition.
    httplib::Headers stale = {{"if-match", "x"}};
    struct Case {
        std::string method, path, query;
    };
    for (const Case& c :
         std::vector<Case>{{"PUT", "/", ""},
                           {"DELETE", "/", ""},
                           {"PUT", "/users/" + other.uid + "/gameData/email", as(me)},
                           {"DELETE", "/users/" + other.uid, as(me)}}) {
        Reply r = rest->send(c.method, c.path, 1, c.query, stale);
        EXPECT_EQ(r.status, 401) << c.method << " " << c.path;
        EXPECT_EQ(r.text.find("THEIR"), std::string::npos) << r.text;
        EXPECT_EQ(r.header("ETag"), "") << "not even a digest of the value";
    }
    EXPECT_EQ(rest->get("/users/" + other.uid + "/gameData/email", as(me), stale).status, 401);
    // His own record passes the access rules, so the 400 can only be about the header.
    EXPECT_EQ(rest->get("/users/" + me.uid + "/gameData/email", as(me), stale).status, 400)
        << "if-match is not for reads";
    Reply mine =
        rest->send("PUT", "/users/" + me.uid + "/gameData/email", "NEW@MAIL", as(me), stale);
    // The counterpart to the refusals above: with access granted, the same stale tag gives 412 and
    // the stored value, which stays unchanged.
    EXPECT_EQ(mine.status, 412);
    EXPECT_EQ(mine.body, "MINE@MAIL");
}

TEST_F(Abuse, DeeplyNestedBodiesAreRefusedAndTheServerLives) {
    Rest::Account me = rest->anonymous();
    std::string objects;
    for (int i = 0; i < 60000; ++i)
        objects += "{\"a\":";
    // 60000 openings of five characters, the 1 and 60000 closings make 360001 bytes. Both texts
    // are balanced, so a 400 cannot come from broken syntax.
    objects += "1" + std::string(60000, '}');
    std::string arrays = std::string(300000, '[') + std::string(300000, ']');
    for (const std::string* body : {&objects, &arrays}) {
        for (const std::string& query : {std::string(), as(me), op()}) {
            auto res = rest->raw().Put("/users/" + me.uid + "/deep.json?" + query, *body,
                                       "application/json");
            // httplib gives an empty result when the connection breaks, so a server brought down
            // by the nesting shows up here.
            ASSERT_TRUE(res) << "the server answers";
            // Without a token the path alone decides and gives 401; with one, the body gets looked
            // at and its depth gives 400.
            EXPECT_EQ(res->status, query.empty() ? 401 : 400);
        }
        // The account endpoints take a body without any token, so the depth limit has to hold
        // there as well.
        auto signUp = rest->raw().Post("/v1/accounts:signUp?key=local", *body, "application/json");
        ASSERT_TRUE(signUp);
        EXPECT_EQ(signUp->status, 400);
        auto token = rest->raw().Post("/v1/token?key=local", *body, "application/json");
        ASSERT_TRUE(token);
        EXPECT_EQ(token->status, 400);
    }
    // Query bounds are JSON too, and are read apart from the body, so they need a depth limit of
    // their own.
    std::string deepBound = std::string(500, '[') + "1" + std::string(500, ']');
    EXPECT_EQ(
        rest->get("/users", as(me) + Rest::q("orderBy", "\"$key\"") + Rest::q("startAt", deepBound))
            .status,
        400);
    // Legal nesting still goes in.
    json nested = 1;
    // Each turn wraps the value in one more object, from the inside out, giving 25 levels: a limit
    // set too low would refuse them.
    for (int i = 0; i < 25; ++i)
        nested = json{{"n", nested}};
    EXPECT_EQ(rest->send("PUT", "/users/" + me.uid + "/deep", nested, as(me)).status, 200);
    EXPECT_EQ(rest->get("/serverData/serverOn").body, true);
}

TEST_F(Abuse, WritesAreJudgedBeforeTheirBodyIsRead) {
    // 200 MB announced, nothing sent: the refusal comes at once, from the path and token.
    RawConnection guest(server.port());
    // A raw socket is needed because the announced length and the bytes sent must disagree, which
    // a client library would not allow.
    guest.send("PUT /users/x/big.json HTTP/1.1\r\nHost: x\r\nContent-Length: 200000000\r\n\r\n{");
    std::string reply = guest.receive(3000);
    // rfind with position 0 tests only the start of the reply, so this reads "begins with".
    EXPECT_EQ(reply.rfind("HTTP/1.1 401", 0), 0u) << reply;
    // The server must close, since whatever followed on this connection would still belong to the
    // announced body.
    EXPECT_TRUE(guest.closedByServer(3000));
    // One that waits for leave to send its body is refused before it sends it.
    RawConnection waiting(server.port());
    waiting.send(
        "PUT /users/x/big.json HTTP/1.1\r\nHost: x\r\nContent-Length: 200000000\r\n"
        "Expect: 100-continue\r\n\r\n");
    reply = waiting.receive(3000);
    // An interim "100 Continue" would come first in the reply and fail this check.
    EXPECT_EQ(reply.rfind("HTTP/1.1 401", 0), 0u) << reply;
    Rest::Account me = rest->anonymous();
    RawConnection big(server.port());
    // Path and token are in order this time, so only the announced 20000000 bytes can be the
    // reason for the refusal.
    big.send("PUT /users/" + me.uid + "/big.json?auth=" + me.idToken +
             " HTTP/1.1\r\nHost: x\r\nContent-Length: 20000000\r\n\r\n");
    reply = big.receive(3000);
    EXPECT_EQ(reply.rfind("HTTP/1.1 400", 0), 0u) << "over the body limit: " << reply;
    // Another player's game record is refused before its body too.
    Rest::Account other = rest->anonymous();
    RawConnection theirs(server.port());
    theirs.send("PATCH /users/" + other.uid + "/gameData.json?auth=" + me.idToken +
                " HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000\r\n\r\n");
    EXPECT_EQ(theirs.receive(3000).rfind("HTTP/1.1 401", 0), 0u);
    // A multi-location update of many keys is checked in one pass.
    json many = json::object();
    for (int i = 0; i < 60000; ++i)
        many["k" + std::to_string(i)] = i;
    EXPECT_EQ(rest->send("PATCH", "/users/" + me.uid + "/many", many, as(me)).status, 200);
    // "k7" is already in the update, so one write would lie inside another. Comparing every pair
    // of the 60001 keys would take about 1.8 billion steps, which is why the check has to manage
    // with one pass.
    many["k7/below"] = 1;
    EXPECT_EQ(rest->send("PATCH", "/users/" + me.uid + "/many", many, as(me)).status, 400)
        << "a key that is the ancestor of another is still found";
}

TEST_F(Abuse, SmallerRefusals) {
    // %0A and %0D decode to line feed and carriage return, which are refused in a path even with
    // op().
    for (const char* bad : {"/a%0Ab", "/a%0Db", "/users/x%0A"})
        EXPECT_EQ(rest->get(bad, op()).status, 400) << bad;
    EXPECT_EQ(
        rest->get("/users", op() + Rest::q("orderBy", "\"$key\"") + Rest::q("orderBy", "\"$key\""))
            .status,
        400)
        << "orderBy given twice";
    Rest::Account me = rest->anonymous(), other = rest->anonymous();
    json social = {{"friendsAdded", {"Null"}}, {"friendsPending", {"Null"}}};
    for (const Rest::Account* a : {&me, &other})
        ASSERT_EQ(rest->send("PUT", "/users/" + a->uid + "/socialData", social, as(*a)).status,
                  200);
    json once = social;
    // Adding oneself to another player's pending list is the one change made here, and it is
    // allowed.
    once["friendsPending"].push_back(me.uid);
    EXPECT_EQ(rest->send("PUT", "/users/" + other.uid + "/socialData", once, as(me)).status, 200);
    json twice = once;
    twice["friendsPending"].push_back(me.uid);
    // `twice` differs from the stored record only by a repeated id, so the 401 comes from the
    // duplicate.
    EXPECT_EQ(rest->send("PUT", "/users/" + other.uid + "/socialData", twice, as(me)).status, 401)
        << "one request per player";
    // The same value was accepted for an existing player just above, so here the refusal depends
    // on the target alone.
    EXPECT_EQ(rest->send("PUT", "/users/nobody/socialData", once, as(me)).status, 401)
        << "no social record for an id without a record";
    // Reading null confirms that the refused write created nothing.
    EXPECT_EQ(rest->get("/users/nobody", op()).body, nullptr);
}

TEST_F(Abuse, ARequestFollowedByTheEndOfInputIsStillAnswered) {
    RawConnection c(server.port());
    // The shutdown that follows closes only the sending side: the server reads end of input but
    // can still write, and must not take this for a client that has gone.
    c.send("GET /serverData/serverOn.json HTTP/1.1\r\nHost: x\r\n\r\n");
    ::shutdown(c.fd(), SHUT_WR);
    // The blank line directly before the value ties the match to the body and not to a header.
    EXPECT_NE(untilClosed(c, 3000).find("\r\n\r\ntrue"), std::string::npos);
}

TEST(StreamEnd, AStreamEndsWhenItsTokenExpires) {
    BackendProcess server({"--token-lifetime", "2"});
    ASSERT_TRUE(server.start());
    Rest rest(server);
    Rest::Account me = rest.anonymous();
    RawConnection stream(server.port());
    stream.send("GET /users/" + me.uid + ".json?auth=" + me.idToken +
                " HTTP/1.1\r\nHost: x\r\nAccept: text/event-stream\r\n\r\n");
    // The token lives 2 seconds, so 5 leave room for the stream to open, deliver its data and end.
    std::string events = stream.receive(5000, "auth_revoked");
    // The first put proves that the stream was being served before it was ended.
    EXPECT_NE(events.find("event: put"), std::string::npos) << events;
    EXPECT_NE(events.find("auth_revoked"), std::string::npos) << events;
}

TEST(Connections, HeldConnectionsAndStreamsDoNotStopOthers) {
    BackendProcess server({"--read-timeout", "2", "--max-connections-per-address", "40"});
    ASSERT_TRUE(server.start());
    std::vector<std::unique_ptr<RawConnection>> slow, streams, flood;
    // Headers that never end, from three addresses, and open streams from three more.
    for (int i = 0; i < 120; ++i) {
        // i % 3 spreads the 120 connections over three source addresses, 40 on each, which is
        // exactly the limit: none of them may be turned away for their number.
        slow.push_back(
            std::make_unique<RawConnection>(server.port(), "127.0.0." + std::to_string(2 + i % 3)));
        // There is no blank line, so the headers stay incomplete and the server keeps waiting for
        // more.
        slow.back()->send("GET /serverData.json HTTP/1.1\r\nHost: x\r\n");
    }
    for (int i = 0; i < 120; ++i) {
        streams.push_back(
            std::make_unique<RawConnection>(server.port(), "127.0.0." + std::to_string(5 + i % 3)));
        streams.back()->send(
            "GET /serverData.json HTTP/1.1\r\nHost: x\r\nAccept: text/event-stream\r\n\r\n");
    }
    // Every stream has to deliver its first event while all the unfinished requests are still held
    // open.
    for (auto& s : streams)
        EXPECT_NE(s->receive(3000, "event: put").find("event: put"), std::string::npos);
    Rest rest(server);
    EXPECT_EQ(rest.get("/serverData/serverOn").body, true) << "a normal client is answered";
    // One address past its limit is turned away; the others stay served.
    for (int i = 0; i < 50; ++i)
        flood.push_back(std::make_unique<RawConnection>(server.port(), "127.0.0.9"));
    int refused = 0;
    for (auto& c : flood)
        refused += c->closedByServer(100) ? 1 : 0;
    // 50 connections from one address less the 40 allowed leaves 10.
    EXPECT_EQ(refused, 10);
    EXPECT_EQ(rest.get("/serverData/serverOn").body, true);
    // Headers that do not arrive in time end their connection; the streams stay open.
    EXPECT_TRUE(slow.front()->closedByServer(4000));
    // A stream that sends nothing more is normal, so the read timeout must not apply to it.
    EXPECT_FALSE(streams.front()->closedByServer(200));
    EXPECT_EQ(rest.get("/serverData/serverOn").body, true);
}

TEST(AccountStore, AChangeThatCannotBeStoredIsNotMade) {
    BackendProcess server;
    // The account store can grow only a little, as on a disk that fills up.
    server.setFileSizeLimit(256 * 1024);
    ASSERT_TRUE(server.start());
    Rest rest(server);
    Rest::Account a = rest.emailAccount("disk@example.com", "pass-0");
    ASSERT_FALSE(a.idToken.empty());
    std::string password = "pass-0", refresh = a.refreshToken, id = a.idToken, refused;
    // Every password change takes room in the store, so one of them has to fail; the loop stops at
    // the first refusal and keeps that password.
    for (int i = 1; i <= 400 && refused.empty(); ++i) {
        std::string next = "pass-" + std::to_string(i);
        Reply r = rest.auth("update", {{"idToken", id}, {"password", next}});
        if (r.status == 200) {
            // Password and both tokens move on together, since a credential change ends earlier
            // sessions and the old idToken would be refused in the next turn.
            password = next;
            id = r.body["idToken"];
            refresh = r.body["refreshToken"];
        } else {
            EXPECT_EQ(r.status, 500) << r.text;
            refused = next;
        }
    }
    // If no write was refused, the rest would prove nothing.
    ASSERT_FALSE(refused.empty()) << "the store never filled up";
    // The running server still has the account as stored: the last session works.
    EXPECT_EQ(rest.refresh("grant_type=refresh_token&refresh_token=" + refresh).status, 200);
    EXPECT_EQ(rest.auth("lookup", {{"idToken", id}}).status, 200);
    // After the restart the server knows only what is on disk, so a change that lived in memory
    // alone, or was half written, would show in the checks below.
    server.stop();
    server.setFileSizeLimit(0);
    ASSERT_TRUE(server.start());
    Rest again(server);
    EXPECT_EQ(
        again.auth("signInWithPassword", {{"email", "disk@example.com"}, {"password", password}})
            .status,
        200);
    // The password of the failed change must not have taken effect, not even after loading the
    // store again.
    EXPECT_NE(
        again.auth("signInWithPassword", {{"email", "disk@example.com"}, {"password", refused}})
            .status,
        200);
    EXPECT_EQ(again.refresh("grant_type=refresh_token&refresh_token=" + refresh).status, 200);
}

TEST_F(Abuse, EveryCredentialChangeEndsEarlierSessionsAndSignOutEndsOne) {
    Rest::Account a = rest->emailAccount("first@example.com", "secret1");
    // signUp with an idToken changes the credentials of that account and does not make a new one.
    Reply change = rest->auth("signUp", {{"idToken", a.idToken},
                                         {"email", "second@example.com"},
                                         {"password", "secret2"},
                                         {"returnSecureToken", true}});
    ASSERT_EQ(change.status, 200) << change.text;
    EXPECT_EQ(code(rest->refresh("grant_type=refresh_token&refresh_token=" + a.refreshToken)),
              "INVALID_REFRESH_TOKEN");
    // The old idToken has to stop working at once, although its lifetime is not over.
    EXPECT_EQ(rest->get("/users/" + a.uid, as(a)).status, 401);
    std::string fresh = change.body["refreshToken"];
    // Shows the new session alive first, so that the refusal after signOut is the work of signOut.
    EXPECT_EQ(rest->auth("lookup", {{"idToken", change.body["idToken"]}}).status, 200);
    EXPECT_EQ(rest->auth("signOut", {{"refreshToken", fresh}}).status, 200);
    EXPECT_EQ(code(rest->refresh("grant_type=refresh_token&refresh_token=" + fresh)),
              "INVALID_REFRESH_TOKEN");
}

TEST_F(Abuse, ParallelGuessesAreCountedAndTheOwnerElsewhereStillSignsIn) {
    rest->emailAccount("target@example.com", "secret1");
    std::string guess = post("/v1/accounts:signInWithPassword?key=local",
                             json{{"email", "target@example.com"}, {"password", "guess99"}}.dump());
    std::vector<std::unique_ptr<RawConnection>> guesses;
    auto started = std::chrono::steady_clock::now();
    // All 200 requests are sent before the first reply is read, so a server that counts an attempt
    // only after checking it would let too many through.
    for (int i = 0; i < 200; ++i) {
        guesses.push_back(std::make_unique<RawConnection>(server.port()));
        guesses.back()->send(guess);
    }
    int checked = 0, slowed = 0;
    for (auto& g : guesses) {
        std::string reply = untilClosed(*g, 10000);
        checked += reply.find("INVALID_LOGIN_CREDENTIALS") != std::string::npos;
        slowed += reply.find("TOO_MANY_ATTEMPTS_TRY_LATER") != std::string::npos;
    }
    // Five free tries, then one more after 1 s, 2 s, 4 s... should the burst take that long.
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // For example, 0.5 s allows 5 checks; 3 s allows 5 + 1 + 1 = 7, as log2(3) is cut to 1. Below
    // one second the logarithm would be negative, hence the separate case.
    int allowed = 5 + (seconds < 1 ? 0 : 1 + static_cast<int>(std::log2(seconds)));
    // An upper bound only, because the burst may use fewer of the tries that waiting gives back.
    EXPECT_LE(checked, allowed) << "in " << seconds << " s";
    // Each reply must be one kind or the other, so a dropped or unanswered connection makes the
    // sum fall short.
    EXPECT_EQ(checked + slowed, 200);
    std::string right = post("/v1/accounts:signInWithPassword?key=local",
                             json{{"email", "target@example.com"}, {"password", "secret1"}}.dump());
    // Comes from a second source address right after the burst, while the guessing address is
    // still slowed.
    RawConnection owner(server.port(), "127.0.0.2");
    owner.send(right);
    EXPECT_NE(untilClosed(owner, 5000).find("idToken"), std::string::npos)
        << "guesses from one address do not keep the owner out";
}

TEST_F(Abuse, GuessesSprayedOverManyAccountsFromOneAddressAreSlowed) {
    std::string last;
    // Each account gets a single guess, below the five free tries, so only a count kept per
    // address can slow this down.
    for (int i = 0; i < 22; ++i) {
        Reply r = rest->auth(
            "signInWithPassword",
            {{"email", "p" + std::to_string(i) + "@example.com"}, {"password", "guess99"}});
        // Only the last answer is kept, which leaves open at which guess the slowing starts.
        last = code(r);
    }
    // The code is 27 characters long, so the message may go on with further text.
    EXPECT_EQ(last.substr(0, 27), "TOO_MANY_ATTEMPTS_TRY_LATER");
}

}  // namespace
}  // namespace backend::test
