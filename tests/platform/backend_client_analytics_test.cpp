/*
 * Checks that analytics events are both appended to a local file and posted to an HTTP endpoint,
 * and that reachability follows its loopback setting and its override.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/base/Log.h"
#include "platform/net/Analytics.h"
#include "platform/net/Reachability.h"
#include "tests/platform/backend_client_server.h"

using namespace backend_client_test;
using namespace platform;

TEST(Analytics, EventsGoToTheLocalLogAndArePosted) {
    Log::setQuiet(true);
    TempFolder folder;
    CannedServer endpoint("HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n");
    HttpClient http;
    const std::string file = folder.path() + "/analytics.log";
    Analytics analytics(file, &http, endpoint.url("/events"));
    EXPECT_TRUE(analytics.logEvent("store_purchase", {{"item", "Hat_Pirate"}, {"gems", 40}}));
    // Refused for the space in its name; the next one is refused because a parameter holds a list.
    EXPECT_FALSE(analytics.logEvent("bad name"));
    EXPECT_FALSE(analytics.logEvent("nested", {{"list", {1, 2}}}));
    EXPECT_TRUE(analytics.logEvent("tutorial_end"));

    std::ifstream in(file);
    std::vector<RestJson> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(RestJson::parse(line, nullptr, false));
    // One JSON object per line, and only the two accepted events: a refused one leaves no trace in
    // the file.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["name"], "store_purchase");
    EXPECT_EQ(lines[0]["params"]["gems"], 40);
    EXPECT_EQ(lines[1]["name"], "tutorial_end");

    // Posting needs polls to move on, so this waits until the server has seen both requests and no
    // transfer is still active.
    pollUntil(http, [&] { return endpoint.requests().size() == 2 && http.activeCount() == 0; });
    const auto requests = endpoint.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].rfind("POST /events", 0), 0u);
    EXPECT_NE(requests[0].find("\"store_purchase\""), std::string::npos);
}

TEST(Reachability, LoopbackCountsWhenTheBackendIsLocal) {
    Reachability::setLoopbackCounts(true);
    EXPECT_TRUE(Reachability::reachable()) << "this machine always has its loopback";
    // The override wins over the real state until it is cleared. Both settings are static, so the
    // test puts them back at the end.
    Reachability::setOverride(Reachability::Status::NotReachable);
    EXPECT_FALSE(Reachability::reachable());
    Reachability::setOverride(std::nullopt);
    Reachability::setLoopbackCounts(false);
}
