/*
 * Checks over HTTP who may write an entry under "/usernames", which maps a name to the uid of its
 * holder. One test walks two accounts through a fixed series of requests, each judged by the state
 * the earlier ones left. The other lets four players ask for the same free name at once and counts
 * the answers.
 */
#include "BackendFixture.h"

#include <atomic>
#include <thread>

namespace backend::test {
namespace {

using nlohmann::json;

class UsernameReservation : public BackendFixture {
protected:
    void SetUp() override {
        BackendFixture::SetUp();
        me = rest->anonymous();
        other = rest->anonymous();
    }
    Rest::Account me, other;
};

TEST_F(UsernameReservation, ANameIsTakenOnlyWhereFreeAndGivenBackOnlyByItsOwner) {
    struct Step {
        const Rest::Account* who;
        std::string method, path;
        json body;
        int status;
    };
    // The rows run in order. The name is free until the third row gives it to "me", and stays so
    // until the owner's DELETE, after which "other" may have it. The PATCH and PUT on "/usernames"
    // try the same change from the parent, where it must be refused as well.
    std::vector<Step> steps = {
        {&me, "PUT", "/usernames/RUNNER", other.uid, 401},  // not in someone else's name
        {&me, "PUT", "/usernames/RUNNER", json{{"uid", me.uid}}, 401},
        {&me, "PUT", "/usernames/RUNNER", me.uid, 200},
        {&me, "PUT", "/usernames/RUNNER", me.uid, 200},  // written again unchanged
        {&other, "PUT", "/usernames/RUNNER", other.uid, 401},
        {&other, "DELETE", "/usernames/RUNNER", nullptr, 401},
        {&other, "PATCH", "/usernames", json{{"RUNNER", other.uid}}, 401},
        {&other, "PUT", "/usernames", json{{"RUNNER", other.uid}}, 401},
        {&me, "PUT", "/usernames/RUNNER/x", 1, 401},
        {&me, "DELETE", "/usernames/RUNNER", nullptr, 200},
        {&other, "PUT", "/usernames/RUNNER", other.uid, 200},
    };
    for (const Step& s : steps) {
        Reply r = rest->send(s.method, s.path, s.body, as(*s.who));
        EXPECT_EQ(r.status, s.status) << (s.who == &me ? "me " : "other ") << s.method << " "
                                      << s.path << " " << s.body.dump();
    }
    EXPECT_EQ(rest->get("/usernames/RUNNER", as(me)).body, other.uid) << "players read the owner";
    // An empty last argument sends no sign-in at all.
    EXPECT_EQ(rest->send("PUT", "/usernames/GUEST", "x", "").status, 401) << "guests take none";
    EXPECT_EQ(rest->get("/usernames/RUNNER", "").body, other.uid) << "one name is open to all";
    EXPECT_EQ(rest->get("/usernames", "").status, 401) << "the list is not";
    EXPECT_EQ(rest->get("/usernames", as(me)).status, 401);
}

TEST_F(UsernameReservation, OfPlayersTakingOneNameAtOnceExactlyOneGetsIt) {
    std::vector<Rest::Account> players = {me, other, rest->anonymous(), rest->anonymous()};
    for (int round = 0; round < 5; ++round) {
        // A new name each round, so that the winner of the last round does not already hold it.
        const std::string path = "/usernames/RACE" + std::to_string(round);
        std::atomic<int> won{0}, refused{0};
        std::vector<std::thread> threads;
        for (const Rest::Account& p : players)
            threads.emplace_back([&, p] {
                // Each thread uses a client of its own and does not share the fixture's, so that
                // the four requests can really overlap.
                Rest own(server);
                const int status = own.send("PUT", path, p.uid, as(p)).status;
                if (status == 200)
                    ++won;
                else if (status == 401)
                    ++refused;
            });
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(won, 1) << path;
        // One winner and three refusals account for all four players. An answer with any other
        // status is counted in neither and makes a check fail.
        EXPECT_EQ(refused, 3) << path;
    }
}

}  // namespace
}  // namespace backend::test
