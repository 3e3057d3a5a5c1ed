#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A TCP client connection that never blocks its caller: the connection attempt and the
// writes are non-blocking, advanced by poll() once per frame, and the attempt gives up after
// a time-out. Times are seconds of the caller's real clock (the frame loop's unscaled time).
class TcpClient {
public:
    enum class State {
        Idle,        // never asked to connect
        Connecting,  // name lookup or handshake in progress
        Connected,   // open for writing
        Failed,      // the attempt failed or timed out; error() says why
        Broken,      // was open, a write failed; queued bytes were dropped
        Closed,      // closed by close()
    };
    enum class WriteResult {
        Queued,   // accepted; sent now or by a later poll()
        NotOpen,  // no open connection
        Broken,   // the connection has failed; nothing was taken
        Full,     // the peer reads too slowly and the queue is at its bound; nothing was taken
    };

    // Most bytes waiting for the peer before further writes are refused.
    static constexpr size_t kMaxQueuedBytes = 64 * 1024;

    TcpClient();
    ~TcpClient();
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    // Starts connecting to host:port (a numeric address or a name); a connection already
    // open or pending is dropped first. The attempt fails once `timeout` seconds have passed.
    void connect(const std::string& host, int port, double now, double timeout);
    // Advances a pending attempt and sends queued bytes. Call once per frame.
    State poll(double now);
    // Queues bytes for the peer and sends as many as the socket takes at once.
    WriteResult write(std::string_view bytes);
    // Sends what the socket takes at once of the queue, then closes the connection.
    void close();

    State state() const { return state_; }
    bool connected() const { return state_ == State::Connected; }
    // Why the attempt failed or the connection broke.
    const std::string& error() const { return error_; }
    size_t queuedBytes() const { return queue_.size(); }

private:
    struct Lookup;
    struct Address;

    void startNextAddress();
    void pollLookup();
    void pollHandshake();
    bool flush();
    void fail(State state, std::string why);
    void closeSocket();

    State state_ = State::Idle;
    int fd_ = -1;
    std::string host_;
    int port_ = 0;
    double deadline_ = 0;
    double timeout_ = 0;
    std::shared_ptr<Lookup> lookup_;  // a name lookup running on a worker thread
    std::vector<Address> addresses_;  // candidates still to try, in resolver order
    std::string lastAttemptError_;
    std::string queue_;
    std::string error_;
};

}  // namespace platform
