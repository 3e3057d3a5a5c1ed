/*
 * Tests the HTTP client against servers on this machine: plain answers, redirects, failures,
 * streamed bodies, timers, URL checks and kept headers. A request only moves forward while the
 * client is polled, so each test sends, checks that nothing has happened yet, polls until the
 * transfer is done and then reads the response. One BackendServer serves the whole suite, while
 * the client is new for each test; answers that need exact bytes come from a CannedServer.
 */
#include <gtest/gtest.h>

#include <charconv>

#include "platform/base/Log.h"
#include "platform/net/HttpClient.h"
#include "tests/platform/LoopbackListener.h"
#include "tests/platform/backend_client_server.h"

using namespace backend_client_test;
using platform::HttpClient;
using platform::HttpRequest;
using platform::HttpResponse;

namespace {

class HttpClientTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the server is started a single time; the
    // pointer is static because no fixture object exists yet.
    static void SetUpTestSuite() {
        platform::Log::setQuiet(true);
        server = new BackendServer();
        ASSERT_TRUE(server->start());
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    static HttpRequest get(const std::string& url) {
        HttpRequest r;
        r.url = url;
        return r;
    }
    static inline BackendServer* server = nullptr;
    HttpClient http;
};

}  // namespace

TEST_F(HttpClientTest, AnswersInALaterPollWithTheBodyAndProgress) {
    bool called = false;
    auto t =
        http.send(get(server->url() + "timestamp"), [&](const HttpResponse&) { called = true; });
    // Holds even for a fast local server: send only starts the transfer, so the caller has its
    // handle before any callback can run.
    EXPECT_FALSE(t->done());
    EXPECT_FALSE(called) << "never inside the call";
    pollUntil(http, [&] { return t->done(); });
    ASSERT_TRUE(t->response().ok()) << t->response().error;
    EXPECT_TRUE(called);
    int64_t seconds = 0;
    const std::string& body = t->response().body;
    // Only the error code is checked, so the body must begin with a number but may have something
    // after it, such as a line end.
    EXPECT_EQ(std::from_chars(body.data(), body.data() + body.size(), seconds).ec, std::errc());
    EXPECT_GT(seconds, 1700000000);
    EXPECT_FLOAT_EQ(t->progress(), 1.0f);
    // A finished transfer no longer counts as active, even though the test still holds its handle.
    EXPECT_EQ(http.activeCount(), 0u);
}

TEST_F(HttpClientTest, FollowsARedirect) {
    CannedServer redirect("HTTP/1.1 307 Temporary Redirect\r\nLocation: " + server->url() +
                          "timestamp\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    auto t = http.send(get(redirect.url("/elsewhere")));
    pollUntil(http, [&] { return t->done(); });
    EXPECT_TRUE(t->response().ok()) << t->response().error;
    // The status is that of the last answer, not the 307 that led to it.
    EXPECT_EQ(t->response().status, 200);
    EXPECT_FALSE(t->response().body.empty());
}

TEST_F(HttpClientTest, FailuresArriveInALaterPollWithoutStallingIt) {
    LoopbackListener silent;  // accepts the connection, never answers
    int closed = 0;
    {
        LoopbackListener gone;
        // The listener closes at the end of this block, which leaves a port number where nobody
        // listens: connecting to it is refused.
        closed = gone.port();
    }
    struct Case {
        const char* what;
        HttpRequest request;
        const char* error;
    };
    // The kernel completes the handshake from the listen queue although nobody calls accept.
    // Connecting therefore works, and only the missing answer can use up the 0.3 s.
    HttpRequest slow = get("http://127.0.0.1:" + std::to_string(silent.port()) + "/");
    slow.timeoutSeconds = 0.3;
    HttpRequest large = get(server->url() + "timestamp");
    // The timestamp has at least ten digits, so the body is certain to pass this limit.
    large.maxBodyBytes = 4;
    const Case cases[] = {
        {"refused", get("http://127.0.0.1:" + std::to_string(closed) + "/"), ""},
        {"slow", slow, "timed out"},
        {"oversized", large, "larger than 4 bytes"},
        {"not http", get("ftp://127.0.0.1/x"), ""},
    };
    for (const Case& c : cases) {
        auto t = http.send(c.request);
        EXPECT_FALSE(t->done()) << c.what << ": never inside the call";
        const int polls = pollUntil(http, [&] { return t->done(); });
        ASSERT_TRUE(t->done()) << c.what;
        if (c.request.timeoutSeconds < 1) {
            // More than two polls within 0.3 s show that a poll returns while the request is
            // waiting and does not block until the time is up.
            EXPECT_GT(polls, 2) << "polls go on while the server keeps silent";
        }
        // Also holds for the oversized case, where the server did answer: a body cut off at the
        // limit does not count as transferred.
        EXPECT_FALSE(t->response().transferred) << c.what;
        EXPECT_NE(t->response().error.find(c.error), std::string::npos)
            << c.what << ": " << t->response().error;
        EXPECT_FALSE(t->response().error.empty()) << c.what;
    }
}

TEST_F(HttpClientTest, StreamPiecesAndTimersComeInPolls) {
    // No Content-Length is given, so the body ends when the server closes the connection, and that
    // is what completes the transfer.
    CannedServer stream(
        "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\n\r\n"
        "event: put\ndata: 1\n\n");
    std::string received;
    HttpRequest r = get(stream.url());
    r.onData = [&](std::string_view piece) {
        received += piece;
        return true;
    };
    bool timerRan = false;
    // Even a delay of 0 does not run the timer inside this call; it waits for a later poll.
    http.after(0, [&] { timerRan = true; });
    EXPECT_FALSE(timerRan);
    auto t = http.send(r);
    pollUntil(http, [&] { return t->done(); });
    EXPECT_TRUE(timerRan);
    EXPECT_EQ(received, "event: put\ndata: 1\n\n");
    EXPECT_TRUE(t->response().body.empty()) << "a stream's body is handed over, not kept";
}

TEST(HttpClientUrls, CredentialsOnlyTravelPrivately) {
    struct Case {
        const char* url;
        bool secure;
    };
    // Any https address passes, but plain http only when the host is exactly this machine. A name
    // that merely starts like the loopback address, a user part before the host, another scheme
    // and an address on the local network are all turned down.
    const Case cases[] = {
        {"https://tobrin.firebaseio.com/", true},
        {"http://127.0.0.1:8787/", true},
        {"http://localhost/", true},
        {"http://[::1]:80/", true},
        {"http://example.com/", false},
        {"http://127.0.0.1.example.com/", false},
        {"http://user@127.0.0.1/", false},
        {"ftp://127.0.0.1/", false},
        {"http://10.0.0.2/", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HttpClient::isPrivateChannel(c.url), c.secure) << c.url;
    // A space becomes %20 and not a plus sign, é is encoded as its two UTF-8 bytes, and the
    // unreserved characters ~ _ - . stay as they are.
    EXPECT_EQ(HttpClient::encode("a b/c?d=é~_-."), "a%20b%2Fc%3Fd%3D%C3%A9~_-.");
}

// The answer's header lines are kept by name, any case; those of a redirect on the way are not.
TEST_F(HttpClientTest, TheFinalAnswersHeadersAreKept) {
    // The spaces around the ETag value must be trimmed, while the equals sign at its end belongs
    // to the value and stays.
    CannedServer tagged(
        "HTTP/1.1 200 OK\r\nETag:  abc=  \r\nX-Empty:\r\nContent-Length: 2\r\n"
        "Connection: close\r\n\r\n{}");
    // Points to the server above, so a single transfer sees the header lines of both answers and
    // has to drop the first set.
    CannedServer redirect("HTTP/1.1 307 Temporary Redirect\r\nLocation: " + tagged.url("/") +
                          "\r\nX-Hop: 1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    auto t = http.send(get(redirect.url("/start")));
    pollUntil(http, [&] { return t->done(); });
    ASSERT_TRUE(t->response().ok()) << t->response().error;
    EXPECT_EQ(t->response().header("etag"), "abc=");
    EXPECT_EQ(t->response().header("ETAG"), "abc=");
    EXPECT_EQ(t->response().header("X-Empty"), "");
    EXPECT_EQ(t->response().header("X-Hop"), "") << "the redirect's own lines are dropped";
    // A missing header gives the same result as one sent without a value, so header() alone cannot
    // tell the two apart.
    EXPECT_EQ(t->response().header("Missing"), "");
}
