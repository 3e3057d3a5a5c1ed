#pragma once
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace backend {

// The HTTP listener with its own connection handling: an idle keep-alive connection and a
// request whose headers are still arriving hold no worker thread. The workers wait on every
// connection together; the one woken reads what arrived and serves the request once a whole
// header block is there; a sweeping thread drops slow or silent connections after a time-out;
// connections are admitted up to a limit in all and per client address. A handler may take a
// connection over after its response headers (the live streams), so that it never comes back for
// another request.
class HttpFront : public httplib::Server {
public:
    struct Limits {
        size_t workers = 16;
        size_t maxConnections = 4096;
        size_t maxPerAddress = 256;
        int headerTimeoutMs = 5000;  // a whole header block must arrive in this time
        int readTimeoutMs = 5000;    // one read of a body, and one write
        int idleTimeoutMs = 60000;   // an idle keep-alive connection is closed after this
        size_t maxHeaderBytes = 64 * 1024;
    };
    // Held while a connection counts against the limits; dropping it frees the place.
    using Seat = std::shared_ptr<void>;
    using Takeover = std::function<void(int fd, Seat seat)>;

    explicit HttpFront(Limits limits);
    ~HttpFront() override;

    // After binding: room for a burst of connections waiting to be accepted.
    void widenBacklog();
    // Serves until stop(); the connection threads start here.
    bool serve();
    // Closes the listener, so that serve() returns; safe from any thread and at any time, even
    // before serve() has begun listening.
    void stopListening();
    // Stops the listener, the sweeper and the workers and closes every connection still held.
    void shutdown();

    // From a handler: once the response headers are written, the connection goes to `take`.
    static void handOver(Takeover take);
    // From a handler: the connection closes after this response (its body was left unread).
    static void closeAfter();
    size_t connections() const;

    struct Connection;

private:
    class ConnectionStream;

    bool process_and_close_socket(socket_t sock) override;
    void sweep();
    void work();
    void serveOne(const std::shared_ptr<Connection>& c);
    void readMore(const std::shared_ptr<Connection>& c);
    // Gives a connection the worker held back to the watch list.
    void release(const std::shared_ptr<Connection>& c);
    void linger(const std::shared_ptr<Connection>& c);
    void rearm(const Connection& c);
    // Drops a connection from the watch list (the caller closes or hands it on).
    void forget(const std::shared_ptr<Connection>& c);
    void closeConnection(const std::shared_ptr<Connection>& c);
    Seat seatFor(const std::string& address);

    Limits limits_;
    int epoll_ = -1;
    int wake_ = -1;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::map<int, std::shared_ptr<Connection>> connections_;
    std::map<std::string, size_t> perAddress_;
    size_t seats_ = 0;
    std::condition_variable stopped_;
    std::thread sweeper_;
    std::vector<std::thread> workers_;
};

}  // namespace backend
