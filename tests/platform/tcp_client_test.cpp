/*
 * Drives a non-blocking client against a real listener on the loopback address. A test starts an
 * attempt with connect, moves it along with poll until it is connected or has failed, and then
 * plays the peer through the listener's accepted socket. Writes go into a bounded queue, and their
 * result tells whether the bytes were taken, the queue is full or the connection is not usable.
 * Time is passed in by the caller, so a time-out can be tested without waiting for it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/net/TcpClient.h"
#include "tests/platform/LoopbackListener.h"

using platform::TcpClient;
using State = TcpClient::State;
using WriteResult = TcpClient::WriteResult;

namespace {

// Measured on the caller's clock, which the tests using it hold at 0.0, so it never runs out.
constexpr double kTimeout = 5.0;

// Polls like a frame loop would until the attempt has ended; the clock stands still, so only
// the socket can end it. Bounded so that a lost handshake fails the test.
State settle(TcpClient& c) {
    // At most 2000 rounds of a millisecond or more, about two seconds; after that the state is
    // still Connecting and the caller's check fails.
    for (int i = 0; i < 2000 && c.poll(0.0) == State::Connecting; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return c.state();
}

// A port on the loopback address where nothing listens.
int closedPort() {
    // The listener holds the port only until this function returns, and the number is read before
    // that.
    LoopbackListener gone;
    return gone.port();
}

}  // namespace

TEST(TcpClient, DeliversWritesInOrderAndBackToBack) {
    LoopbackListener server;
    TcpClient c;
    EXPECT_EQ(c.write("early"), WriteResult::NotOpen) << "nothing is taken before connecting";
    c.connect("127.0.0.1", server.port(), 0.0, kTimeout);
    ASSERT_EQ(settle(c), State::Connected) << c.error();
    const int peer = server.accept();
    ASSERT_GE(peer, 0);
    EXPECT_EQ(c.write("owo/22/9/eof"), WriteResult::Queued);
    EXPECT_EQ(c.write("owo/15/2/eof"), WriteResult::Queued);
    c.poll(0.0);
    // Two messages of 12 bytes each, with nothing between them and nothing lost.
    EXPECT_EQ(LoopbackListener::read(peer, 24), "owo/22/9/eofowo/15/2/eof");
    EXPECT_EQ(c.queuedBytes(), 0u);
}

TEST(TcpClient, ResolvesANameAndTriesItsAddressesInTurn) {
    // "localhost" may resolve to ::1 first, where nothing listens: the next address is tried.
    LoopbackListener server;
    TcpClient c;
    c.connect("localhost", server.port(), 0.0, kTimeout);
    EXPECT_EQ(c.state(), State::Connecting) << "the lookup runs beside the caller";
    ASSERT_EQ(settle(c), State::Connected) << c.error();
    EXPECT_GE(server.accept(), 0);
}

TEST(TcpClient, FailsWithAReason) {
    struct Case {
        std::string host;
        int port;
        const char* reason;
    };
    // The first case is turned down by the other end; the rest fail on their arguments, 70000
    // being above the highest port, 65535.
    for (const Case& k :
         {Case{"127.0.0.1", closedPort(), "refused"}, Case{"", 54010, "no address"},
          Case{"127.0.0.1", 0, "out of range"}, Case{"127.0.0.1", 70000, "out of range"}}) {
        TcpClient c;
        c.connect(k.host, k.port, 0.0, kTimeout);
        EXPECT_EQ(settle(c), State::Failed) << k.host << ":" << k.port;
        EXPECT_NE(c.error().find(k.reason), std::string::npos) << c.error();
        EXPECT_EQ(c.write("x"), WriteResult::NotOpen);
    }
}

TEST(TcpClient, AnUnansweredHandshakeEndsAtTheTimeOutOfTheCallersClock) {
    // With its waiting line full, the listener leaves the next handshake unanswered, neither
    // accepted nor refused.
    LoopbackListener stalled(0);
    stalled.fillBacklog();
    TcpClient c;
    // Starts at 10.0 with 0.5 allowed: 10.49 is still in time, and 10.5 itself is already too
    // late.
    c.connect("127.0.0.1", stalled.port(), 10.0, 0.5);
    EXPECT_EQ(c.poll(10.0), State::Connecting);
    EXPECT_EQ(c.poll(10.49), State::Connecting);
    EXPECT_EQ(c.write("x"), WriteResult::NotOpen);
    EXPECT_EQ(c.poll(10.5), State::Failed);
    EXPECT_NE(c.error().find("timed out"), std::string::npos) << c.error();
}

TEST(TcpClient, CloseDeliversWhatWasWrittenThenEndsTheStream) {
    LoopbackListener server;
    TcpClient c;
    c.connect("127.0.0.1", server.port(), 0.0, kTimeout);
    ASSERT_EQ(settle(c), State::Connected) << c.error();
    const int peer = server.accept();
    ASSERT_GE(peer, 0);
    c.write("Close");
    // No poll comes between the write and this call, so closing has to send the waiting bytes by
    // itself.
    c.close();
    EXPECT_EQ(c.state(), State::Closed);
    EXPECT_EQ(LoopbackListener::readToEnd(peer), "Close");
    EXPECT_EQ(c.write("late"), WriteResult::NotOpen);
}

TEST(TcpClient, APeerThatStopsReadingFillsTheBoundedQueueWithoutBlocking) {
    LoopbackListener server;
    TcpClient c;
    c.connect("127.0.0.1", server.port(), 0.0, kTimeout);
    ASSERT_EQ(settle(c), State::Connected) << c.error();
    ASSERT_GE(server.accept(), 0);
    const std::string chunk(16 * 1024, 'x');
    WriteResult r = WriteResult::Queued;
    // Offers up to 64 MiB to a peer that never reads, so the socket's buffers fill up and then the
    // queue.
    for (int i = 0; i < 4096 && r == WriteResult::Queued; ++i)
        r = c.write(chunk);
    EXPECT_EQ(r, WriteResult::Full);
    EXPECT_LE(c.queuedBytes(), TcpClient::kMaxQueuedBytes);
    EXPECT_EQ(c.poll(0.0), State::Connected) << "a slow peer is not a broken one";
}

TEST(TcpClient, AResetConnectionBreaksAndDropsWhatWasQueued) {
    LoopbackListener server;
    TcpClient c;
    c.connect("127.0.0.1", server.port(), 0.0, kTimeout);
    ASSERT_EQ(settle(c), State::Connected) << c.error();
    const int peer = server.accept();
    ASSERT_GE(peer, 0);
    server.reset(peer);
    WriteResult r = WriteResult::Queued;
    // The reset may take a moment to arrive, so the first writes can still be queued.
    for (int i = 0; i < 100 && r == WriteResult::Queued; ++i) {
        r = c.write("owo/1/0/eof");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(r, WriteResult::Broken);
    EXPECT_EQ(c.state(), State::Broken);
    EXPECT_FALSE(c.error().empty());
    EXPECT_EQ(c.queuedBytes(), 0u);
    // A broken connection keeps answering Broken, while one that failed or was closed answers
    // NotOpen.
    EXPECT_EQ(c.write("again"), WriteResult::Broken);
}
