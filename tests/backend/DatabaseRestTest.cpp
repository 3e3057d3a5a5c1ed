/*
 * Checks the database's REST interface with the operator's credential, so access rules do not get
 * in the way. The tests write JSON at a path and read it back, covering the methods, server-side
 * values, refused input, conditional writes and how arrays are returned. Others stop or kill the
 * server and start it again on the same folder to see what was kept. The last two cover the plain
 * time endpoint and a command run on the data folder while the server is up.
 */
#include "BackendFixture.h"

#include <atomic>
#include <thread>

namespace backend::test {
namespace {

using nlohmann::json;

class DatabaseRest : public BackendFixture {};

TEST_F(DatabaseRest, EveryMethodWithItsResponse) {
    EXPECT_EQ(rest->get("/a/b", op()).body, nullptr);
    Reply put = rest->send("PUT", "/a/b", {{"x", 1}, {"list", {"p", "q"}}}, op());
    EXPECT_EQ(put.status, 200);
    EXPECT_EQ(put.body, json({{"x", 1}, {"list", {"p", "q"}}}));
    // The reply repeats the patch as it was sent, with "deep/z" as one key. The later read shows
    // it stored as `z` inside `deep`, next to the untouched `x` and `list`.
    Reply patch = rest->send("PATCH", "/a/b", {{"y", 2}, {"deep/z", 3}}, op());
    EXPECT_EQ(patch.body, json({{"y", 2}, {"deep/z", 3}}));
    Reply push = rest->send("POST", "/a/log", "first", op());
    ASSERT_EQ(push.status, 200);
    std::string key = push.body["name"];
    EXPECT_EQ(key.size(), 20u);
    std::string second = rest->send("POST", "/a/log", "second", op()).body["name"];
    EXPECT_LT(key, second) << "push keys sort in creation order";
    EXPECT_EQ(rest->get("/a/b", op()).body,
              json({{"x", 1}, {"y", 2}, {"deep", {{"z", 3}}}, {"list", {"p", "q"}}}));
    EXPECT_EQ(rest->get("/a/log/" + key, op()).body, "first");
    Reply del = rest->send("DELETE", "/a/b", nullptr, op());
    EXPECT_EQ(del.status, 200);
    EXPECT_EQ(del.body, nullptr);
    EXPECT_EQ(rest->get("/a/b", op()).body, nullptr);
    // A slash at the end names the same node.
    EXPECT_EQ(rest->get("/a/b/", op()).body, nullptr);
}

TEST_F(DatabaseRest, NestedPatchReplacesChildAndNullsDelete) {
    rest->send("PUT", "/n", {{"c", {{"keep", 1}, {"old", 2}}}, {"gone", 1}}, op());
    // PATCH merges just the children it names: `c` is replaced as a whole, so `keep` and `old` are
    // both lost. A null deletes the child.
    rest->send("PATCH", "/n", {{"c", {{"new", 3}}}, {"gone", nullptr}}, op());
    EXPECT_EQ(rest->get("/n", op()).body, json({{"c", {{"new", 3}}}}));
    rest->send("PUT", "/n/empty", json::object(), op());
    EXPECT_EQ(rest->get("/n/empty", op()).body, nullptr) << "empty objects are not stored";
}

TEST_F(DatabaseRest, SilentPrintAndMethodOverrideAndServerValues) {
    Reply silent = rest->send("PUT", "/s", 5, op() + "&print=silent");
    EXPECT_EQ(silent.status, 204);
    EXPECT_TRUE(silent.text.empty());
    // The header turns this POST into a PUT. A real POST would have stored 6 under a new key and
    // answered with its name.
    Reply over = rest->send("POST", "/s", 6, op(), {{"X-HTTP-Method-Override", "PUT"}});
    EXPECT_EQ(over.body, 6);
    // The counter does not exist yet and counts as 0, so the two increments give 2 and then 5.
    rest->send("PUT", "/counter", {{".sv", {{"increment", 2}}}}, op());
    rest->send("PUT", "/counter", {{".sv", {{"increment", 3}}}}, op());
    EXPECT_EQ(rest->get("/counter", op()).body, 5);
    Reply stamp = rest->send("PUT", "/stamp", {{".sv", "timestamp"}}, op());
    // The bound is far above the current time in seconds, so this also proves that the stamp is in
    // milliseconds; it needs 64 bits.
    EXPECT_GT(stamp.body.get<int64_t>(), 1600000000000);
    EXPECT_EQ(rest->send("PUT", "/bad", {{".sv", "nonsense"}}, op()).status, 400);
}

TEST_F(DatabaseRest, BadKeysPathsAndBodiesAreRefused) {
    struct Case {
        std::string method, path;
        std::string body;
    };
    // "%23" is an encoded "#", which would otherwise start a URL fragment and not reach the
    // server. The last row sets `b` and a child of `b` in one patch, which contradict each other.
    std::vector<Case> cases = {{"PUT", "/a/b$c", "1"},
                               {"PUT", "/a/b%23c", "1"},
                               {"PUT", "/a/b[c", "1"},
                               {"PUT", "/a", "{\"x.y\":1}"},
                               {"PUT", "/a", "{\"x/y\":1}"},
                               {"PUT", "/a", "not json"},
                               {"PUT", "/a", ""},
                               {"PATCH", "/a", "[1,2]"},
                               {"PUT", "/" + std::string(769, 'k'), "1"},
                               {"PATCH", "/a", "{\"b\":1,\"b/c\":2}"}};
    std::string deep;
    // Builds a path 33 levels deep, which is refused for its depth although each key is fine.
    for (int i = 0; i < 33; ++i)
        deep += "/d";
    cases.push_back({"PUT", deep, "1"});
    for (const Case& c : cases) {
        std::string url = c.path + ".json?" + op();
        // Uses the raw client because `Rest::send` takes a JSON value and could not send broken
        // text or an empty body.
        auto res = c.method == "PUT" ? rest->raw().Put(url, c.body, "application/json")
                                     : rest->raw().Patch(url, c.body, "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400) << c.method << " " << c.path.substr(0, 40) << " " << c.body;
        EXPECT_NE(res->body.find("\"error\""), std::string::npos);
    }
    EXPECT_EQ(rest->get("/a", op() + "&callback=f").status, 400);
}

TEST_F(DatabaseRest, ConditionalWritesWithEtags) {
    rest->send("PUT", "/e", {{"v", 1}}, op());
    Reply read = rest->get("/e", op(), {{"X-Firebase-ETag", "true"}});
    std::string tag = read.header("ETag");
    ASSERT_FALSE(tag.empty());
    // The tag belongs to `{"v": 1}`, so this write passes and makes the tag stale; the same tag
    // then fails for PUT and for DELETE.
    Reply ok = rest->send("PUT", "/e", {{"v", 2}}, op(), {{"if-match", tag}});
    EXPECT_EQ(ok.status, 200);
    Reply stale = rest->send("PUT", "/e", {{"v", 3}}, op(), {{"if-match", tag}});
    EXPECT_EQ(stale.status, 412);
    EXPECT_EQ(stale.body, json({{"v", 2}})) << "412 carries the current value";
    EXPECT_NE(stale.header("ETag"), tag);
    EXPECT_EQ(rest->send("DELETE", "/e", nullptr, op(), {{"if-match", tag}}).status, 412);
    // "null_etag" matches a node that does not exist, which makes this a create-if-absent: the
    // first write passes, the second finds a value and gets 412.
    EXPECT_EQ(rest->send("PUT", "/fresh", 1, op(), {{"if-match", "null_etag"}}).status, 200);
    EXPECT_EQ(rest->send("PUT", "/fresh", 2, op(), {{"if-match", "null_etag"}}).status, 412);
    // Conditions are refused on a GET, and asking for an ETag is refused on a PATCH.
    EXPECT_EQ(rest->get("/e", op(), {{"if-match", tag}}).status, 400);
    EXPECT_EQ(rest->send("PATCH", "/e", {{"v", 1}}, op(), {{"X-Firebase-ETag", "true"}}).status,
              400);
    Reply none = rest->get("/missing", op(), {{"X-Firebase-ETag", "true"}});
    Reply del = rest->send("DELETE", "/x", nullptr, op(), {{"X-Firebase-ETag", "true"}});
    EXPECT_EQ(none.header("ETag"), del.header("ETag")) << "both are the ETag of null";
}

TEST_F(DatabaseRest, ArraysReadBackAsArraysOnlyWhenDense) {
    rest->send("PUT", "/arr", {"a", "b", "c"}, op());
    EXPECT_EQ(rest->get("/arr", op()).body, json({"a", "b", "c"}));
    // Two children with highest index 5 fill 2 of 6 places and come back as an object. Below,
    // indexes 0 and 2 fill 2 of 3 places and come back as an array with null in the gap.
    rest->send("PUT", "/sparse", {{"0", "a"}, {"5", "b"}}, op());
    EXPECT_TRUE(rest->get("/sparse", op()).body.is_object());
    rest->send("PUT", "/half", {{"0", "a"}, {"2", "b"}}, op());
    EXPECT_EQ(rest->get("/half", op()).body, json({"a", nullptr, "b"}));
    // A shallow read returns the children under their index keys, even for a node that otherwise
    // reads as an array. It cannot be combined with ordering.
    EXPECT_EQ(rest->get("/arr", op() + "&shallow=true").body,
              json({{"0", "a"}, {"1", "b"}, {"2", "c"}}));
    EXPECT_EQ(rest->get("/arr", op() + "&shallow=true&orderBy=%22$key%22").status, 400);
}

TEST_F(DatabaseRest, DataSurvivesRestart) {
    // One write of each kind, so that replacing, merging and deleting must all outlast the
    // restart.
    rest->send("PUT", "/keep", {{"a", {{"b", 1.5}}}, {"s", "text"}}, op());
    rest->send("PATCH", "/keep", {{"a/c", true}}, op());
    rest->send("DELETE", "/keep/s", nullptr, op());
    server.stop();
    ASSERT_TRUE(server.start());
    // A new client, because `rest` was built for the first run of the server.
    Rest again(server);
    EXPECT_EQ(again.get("/keep", op()).body, json({{"a", {{"b", 1.5}, {"c", true}}}}));
}

TEST_F(DatabaseRest, KillDuringWriteBurstLosesNoAcknowledgedWrite) {
    // Enough writers at once that their writes share commits.
    constexpr int writerCount = 16;
    std::atomic<bool> killed{false};
    // One list per writer, so the threads need no lock; the lists are read after the joins.
    std::vector<std::vector<int>> acked(writerCount);
    std::vector<std::thread> writers;
    for (int w = 0; w < writerCount; ++w) {
        writers.emplace_back([&, w] {
            httplib::Client c = server.client();
            for (int i = 0; i < 100000 && !killed; ++i) {
                auto res = c.Put(
                    "/burst/w" + std::to_string(w) + "/" + std::to_string(i) + ".json?" + op(),
                    std::to_string(i), "application/json");
                // Counts a write just when its 200 arrived. One cut off by the kill may or may not
                // be stored, and the test makes no claim about it.
                if (res && res->status == 200)
                    acked[w].push_back(i);
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    // The kill comes before the flag, so the writers are still busy when the server dies. The
    // other way round they could finish first and nothing would be interrupted.
    server.kill();
    killed = true;
    for (auto& t : writers)
        t.join();
    ASSERT_TRUE(server.start());
    Rest again(server);
    json all = again.get("/burst", op()).body;
    size_t total = 0;
    for (int w = 0; w < writerCount; ++w) {
        total += acked[w].size();
        for (int i : acked[w]) {
            json v = all["w" + std::to_string(w)];
            // A writer's keys count up from 0, so its node reads back as an array when dense and
            // as an object otherwise; both forms must be handled.
            json got = v.is_array() ? v[i] : v[std::to_string(i)];
            ASSERT_EQ(got, i) << "acknowledged write w" << w << "/" << i << " was lost";
        }
    }
    // Without this the test would pass even if no write had been acknowledged before the kill.
    EXPECT_GT(total, 10u);
}

TEST_F(DatabaseRest, TimeStampIsWholeSecondsAsText) {
    auto res = rest->raw().Get("/timestamp");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    long long now = std::chrono::duration_cast<std::chrono::seconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    // Checked before the conversion, because `stoll` would accept leading spaces and ignore text
    // after the number. The result may differ from the local clock by 5 seconds.
    EXPECT_EQ(res->body.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_NEAR(std::stoll(res->body), now, 5);
}

TEST_F(DatabaseRest, ServerValuesSeededFromConfigAndChangedByOperatorCommand) {
    // Read without a credential and before the test writes anything, so the values come from the
    // server's own start.
    EXPECT_EQ(rest->get("/serverData/serverOn").body, true);
    EXPECT_EQ(rest->get("/serverData/weeklyRunSeed").body.is_number_integer(), true);
    rest->send("PUT", "/users/p1/gameData", {{"weeklyRunScore", 50}, {"totalDistance", 9}}, op());
    // Runs the program a second time on the folder of the live server. The new seed must show up
    // without a restart, and the command must set the weekly score to 0 while leaving the total
    // distance alone.
    std::string cmd = std::string(TOBRIN_BACKEND_BIN) + " --data-dir " + server.dataDir() +
                      " new-week 777 > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(rest->get("/serverData/weeklyRunSeed").body, 777);
    EXPECT_EQ(rest->get("/users/p1/gameData", op()).body,
              json({{"weeklyRunScore", 0}, {"totalDistance", 9}}));
}

}  // namespace
}  // namespace backend::test
