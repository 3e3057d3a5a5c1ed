/*
 * Drives the vest client against real sockets on the loopback interface and checks the bytes that
 * arrive, the log text and the result keys shown to the player. The fixture starts the component,
 * records the keys passed to showResult and captures the log. A connection attempt runs over
 * several frames, so tests set the port, call Connect, step frames with settle and only then look
 * at the outcome. After that, sensations are sent and read back on the accepted socket, whose
 * number connectTo returns.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "haptics/OWOTCPClient.h"
#include "haptics/VestSensations.h"
#include "platform/base/Log.h"
#include "tests/platform/EngineFixture.h"
#include "tests/platform/LoopbackListener.h"

using platform::GameObject;
using platform::Log;
using tobrin::OWOMuscles;
using tobrin::OWOTCPClient;
namespace vest = tobrin::vest;

namespace {

// What precedes each ordinary line in the captured log; kErrorLine is the same for errors. Tests
// compare whole lines, tags included, so a change of wording fails them.
constexpr const char* kLine = "[info] <b>[OWOConnectionHandler] Log:</b> ";
constexpr const char* kErrorLine = "[error] <b>[OWOConnectionHandler] Log:</b> ";

class VestTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Log::setCapture(true);
        // The captured text outlives a single test, so it is emptied both here and in TearDown.
        Log::clearCaptured();
        owo = GameObject::create("OWOTCPClient")->addComponent<OWOTCPClient>();
        // Stands in for the on-screen message and is set before the first frame, so that no result
        // is missed.
        owo->showResult = [this](const std::string& key) { results.push_back(key); };
        engine->frame();  // the component starts
    }
    void TearDown() override {
        // Capture is still on while the engine shuts down, so whatever that logs is thrown away
        // with the rest.
        EngineTest::TearDown();
        Log::setCapture(false);
        Log::clearCaptured();
    }

    // Steps frames until the connection attempt has ended; returns how many it took.
    int settle() {
        int frames = 0;
        // The limit of 1000 frames keeps a stuck attempt from hanging the run. The short sleep
        // gives the socket real time to make progress, as stepped frames pass much faster than the
        // time they stand for.
        while (owo->connecting() && frames < 1000) {
            engine->frame();
            ++frames;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return frames;
    }
    // Connects to the listener and accepts the connection on its side.
    int connectTo(LoopbackListener& server) {
        owo->port = server.port();
        owo->Connect("127.0.0.1");
        settle();
        // Accepting after the client has finished works because the system completes the handshake
        // for a listening socket and queues the connection until it is accepted.
        return server.accept();
    }

    OWOTCPClient* owo = nullptr;
    std::vector<std::string> results;
};

}  // namespace

TEST_F(VestTest, ASensationArrivesAsItsBytesAndIsLogged) {
    LoopbackListener server;
    const int peer = connectTo(server);
    ASSERT_GE(peer, 0);
    EXPECT_FALSE(owo->connectError);
    EXPECT_EQ(results, std::vector<std::string>{"owo_connect_error_good"});
    Log::clearCaptured();

    OWOTCPClient::send(vest::kObstacleSmash);
    engine->frame();
    // The fields between the slashes are the sensation id and the muscle number; 9 is the one
    // logged as Lumbar_L below. The text is 12 bytes long.
    EXPECT_EQ(LoopbackListener::read(peer, 12), "owo/22/9/eof");
    EXPECT_EQ(Log::captured(),
              std::string(kLine) + "<Log> [OWOTcpClient] A message sent to server: owo/22/9/eof\n" +
                  kLine +
                  "SensationSend with sensation id: <b>22</b> and OWOMuscle: <b>Lumbar_L</b>\n");
}

TEST_F(VestTest, EverySensationOfTheGameArrivesBackToBackInOneFrame) {
    LoopbackListener server;
    const int peer = connectTo(server);
    ASSERT_GE(peer, 0);
    struct Case {
        tobrin::VestSensation sensation;
        const char* wire;
    };
    const std::vector<Case> table = {
        {vest::kFall, "owo/11/0/eof"},          {vest::kHordeCatch, "owo/8/4/eof"},
        {vest::kSlowDown, "owo/22/6/eof"},      {vest::kJumpRiseEnd, "owo/15/2/eof"},
        {vest::kImpulse, "owo/15/2/eof"},       {vest::kPushStart, "owo/14/0/eof"},
        {vest::kObstacleSmash, "owo/22/9/eof"}, {vest::kTest, "owo/1/0/eof"},
    };
    // TCP keeps no message borders, so the sensations are compared as one run of text in the order
    // sent, with "eof" closing each. One lost, doubled or reordered would show.
    std::string expected;
    for (const Case& c : table) {
        OWOTCPClient::send(c.sensation);
        expected += c.wire;
    }
    // The client's own test call must give the same bytes as kTest in the table.
    owo->SendTestSensation();
    expected += "owo/1/0/eof";
    engine->frame();
    EXPECT_EQ(LoopbackListener::read(peer, expected.size()), expected);
}

TEST_F(VestTest, WithoutAConnectionNothingIsSentOrLogged) {
    LoopbackListener server;
    OWOTCPClient::send(vest::kSlowDown);
    // Each way of sending is tried, as is closing, since none of them may complain when there is
    // no connection.
    owo->SendSensation(15, OWOMuscles::Abdominal_R);
    owo->SendTestSensation();
    EXPECT_FALSE(owo->SendMessageToOWOApp("owo/1/0/eof"));
    owo->Close();
    engine->run(5);
    EXPECT_EQ(Log::captured(), "");
    EXPECT_FALSE(server.hasPending()) << "no connection was ever opened";
}

TEST_F(VestTest, AnUnansweredAddressFailsWhileFramesGoOnAndALaterConnectClearsIt) {
    LoopbackListener stalled(0);
    // With its queue full the listener neither completes nor refuses the connection, so only the
    // client's own time-out can end the attempt.
    stalled.fillBacklog();
    owo->connectTimeout = 0.25f;
    owo->port = stalled.port();
    owo->Connect("127.0.0.1");
    const int frames = settle();
    // 0.1 s of delay and 0.25 s of time-out at 1/60 s per frame, with every frame stepped.
    EXPECT_GE(frames, 20);
    EXPECT_TRUE(owo->connectError);
    EXPECT_EQ(owo->stream, nullptr);
    EXPECT_EQ(results, std::vector<std::string>{"owo_connect_error_bad"});
    EXPECT_NE(
        Log::captured().find(std::string(kErrorLine) +
                             "<Error> [OWOTcpClient] SocketException on 'Connect': timed out"),
        std::string::npos)
        << Log::captured();

    LoopbackListener server;
    const int peer = connectTo(server);
    ASSERT_GE(peer, 0);
    EXPECT_FALSE(owo->connectError);
    // Only the last key is compared, as the list still holds the one from the failed attempt.
    EXPECT_EQ(results.back(), "owo_connect_error_good");
    EXPECT_NE(Log::captured().find(std::string(kLine) + "OWO connection <b>open</b>\n"),
              std::string::npos);
    OWOTCPClient::send(vest::kPushStart);
    // No frame is stepped between sending and reading, so the bytes must leave without waiting for
    // one.
    EXPECT_EQ(LoopbackListener::read(peer, 12), "owo/14/0/eof");
}

TEST_F(VestTest, AFailedAttemptSaysWhyAndKeepsTheOpenConnection) {
    LoopbackListener server;
    const int peer = connectTo(server);
    ASSERT_GE(peer, 0);
    struct Case {
        std::string address;
        int port;
        const char* line;
    };
    int refused = 0;
    {
        // Takes a port the system considers free and gives it up at the end of the block, so that
        // a connection to it is refused.
        LoopbackListener gone;
        refused = gone.port();
    }
    for (const Case& c :
         {Case{"", server.port(), "<Error> [OWOTcpClient] ArgumentNullException on 'Connect': "},
          Case{"127.0.0.1", refused,
               "<Error> [OWOTcpClient] SocketException on 'Connect': Connection refused"}}) {
        Log::clearCaptured();
        owo->port = c.port;
        // Called while the first connection is still open: a failed attempt must report its error
        // without replacing that stream.
        owo->Connect(c.address);
        settle();
        EXPECT_TRUE(owo->connectError) << c.address;
        EXPECT_EQ(results.back(), "owo_connect_error_bad");
        EXPECT_NE(Log::captured().find(std::string(kErrorLine) + c.line), std::string::npos)
            << Log::captured();
    }
    OWOTCPClient::send(vest::kHordeCatch);
    // Read on the first peer, which shows that the old connection outlived both failures.
    EXPECT_EQ(LoopbackListener::read(peer, 11), "owo/8/4/eof");
}

TEST_F(VestTest, CloseSaysCloseBeforeClosing) {
    LoopbackListener server;
    const int peer = connectTo(server);
    ASSERT_GE(peer, 0);
    Log::clearCaptured();
    owo->Close();
    // Reading to the end returns only once the client has closed its side, so this covers both the
    // farewell and the closing, with nothing sent besides.
    EXPECT_EQ(LoopbackListener::readToEnd(peer), "Close");
    EXPECT_EQ(owo->stream, nullptr);
    EXPECT_EQ(Log::captured(), std::string(kLine) +
                                   "<Log> [OWOTcpClient] A message sent to server: Close\n" +
                                   kLine + "OWO connection <b>closed</b>\n");
    Log::clearCaptured();
    OWOTCPClient::send(vest::kFall);
    EXPECT_EQ(Log::captured(), "");
}

TEST_F(VestTest, ABrokenConnectionDropsSensationsWithoutAWord) {
    LoopbackListener server;
    const int peer = connectTo(server);
    ASSERT_GE(peer, 0);
    server.reset(peer);
    // Gives the reset time to reach the client's socket before anything is written to it.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // These sends let the client run into the dead connection. The log is cleared after them, so
    // silence is required only of the send that follows.
    for (int i = 0; i < 3; ++i)
        OWOTCPClient::send(vest::kSlowDown);
    Log::clearCaptured();
    OWOTCPClient::send(vest::kSlowDown);
    engine->frame();
    EXPECT_EQ(Log::captured(), "");
}

TEST_F(VestTest, AMissingMessageIsLogged) {
    // There is no connection here, and a real message would be dropped silently, so a missing one
    // has to be noticed before the connection is looked at. The logged message text is empty,
    // hence the bare full stop.
    EXPECT_FALSE(owo->SendMessageToOWOApp(std::nullopt));
    EXPECT_NE(Log::captured().find(std::string(kErrorLine) +
                                   "<Error> [OWOTcpClient] ArgumentNullException on "
                                   "'SendMessageToOWOApp' with message: . "),
              std::string::npos)
        << Log::captured();
}

TEST(VestAddress, ReadsHostAndOptionalPort) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        int32_t port;
    };
    // A text without a port gets 54010. "::1" is taken whole as a host because of its several
    // colons, so an IPv6 address needs brackets to carry a port. Ports run from 1 to 65535 and
    // must be digits to the end, so 0, 65536 and "12ab" are all turned down.
    for (const Case& c : std::vector<Case>{
             {"192.168.1.20", true, "192.168.1.20", 54010},
             {"192.168.1.20:6000", true, "192.168.1.20", 6000},
             {"vest-pc.local:54011", true, "vest-pc.local", 54011},
             {"::1", true, "::1", 54010},
             {"[::1]:7000", true, "::1", 7000},
             {"", false, "", 0},
             {":6000", false, "", 0},
             {"host:", false, "", 0},
             {"host:0", false, "", 0},
             {"host:65536", false, "", 0},
             {"host:12ab", false, "", 0},
             {"[::1", false, "", 0},
             {"[::1]x", false, "", 0},
         }) {
        // The placeholder shows whether the host was written: a rejected address must leave the
        // caller's value as it was and explain itself in error.
        std::string host = "unchanged", error;
        int32_t port = -1;
        EXPECT_EQ(OWOTCPClient::parseAddress(c.text, host, port, error), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(host, c.host) << c.text;
            EXPECT_EQ(port, c.port) << c.text;
        } else {
            EXPECT_EQ(host, "unchanged") << c.text;
            EXPECT_FALSE(error.empty()) << c.text;
        }
    }
}
