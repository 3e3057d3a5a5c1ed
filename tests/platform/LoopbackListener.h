#pragma once
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <algorithm>
#include <string>
#include <vector>

// A real TCP listener on 127.0.0.1 and a free port, for tests of the client side. Every
// wait is bounded so that a missing peer fails the test instead of hanging it.
class LoopbackListener {
public:
    static constexpr int kWaitMs = 2000;

    explicit LoopbackListener(int backlog = 4) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, backlog);
        socklen_t length = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
        port_ = ntohs(a.sin_port);
    }
    ~LoopbackListener() {
        for (int c : accepted_)
            ::close(c);
        ::close(fd_);
    }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int port() const { return port_; }

    // A listener made with backlog 0 that never accepts takes one connection into its queue
    // and then leaves every further handshake unanswered: this takes that one place.
    void fillBacklog() {
        const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port_));
        ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
        accepted_.push_back(c);
    }

    // True when a connection is waiting to be accepted (without waiting for one).
    bool hasPending() const {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }
    // The next connection's descriptor, or -1 when none came.
    int accept() {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, kWaitMs) <= 0)
            return -1;
        const int c = ::accept(fd_, nullptr, nullptr);
        if (c >= 0)
            accepted_.push_back(c);
        return c;
    }
    // Ends an accepted connection with a reset instead of an orderly close.
    void reset(int connection) {
        linger now{1, 0};
        ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &now, sizeof now);
        ::close(connection);
        accepted_.erase(std::find(accepted_.begin(), accepted_.end(), connection));
    }
    // Reads exactly `count` bytes, or what came before the peer closed or the wait ran out.
    static std::string read(int connection, size_t count) {
        std::string out;
        while (out.size() < count) {
            pollfd p{connection, POLLIN, 0};
            if (::poll(&p, 1, kWaitMs) <= 0)
                break;
            char buffer[256];
            const ssize_t n =
                ::recv(connection, buffer, std::min(sizeof buffer, count - out.size()), 0);
            if (n <= 0)
                break;
            out.append(buffer, static_cast<size_t>(n));
        }
        return out;
    }
    // Reads until the peer closes the connection (bounded by the wait).
    static std::string readToEnd(int connection) {
        std::string out;
        for (;;) {
            pollfd p{connection, POLLIN, 0};
            if (::poll(&p, 1, kWaitMs) <= 0)
                return out;
            char buffer[256];
            const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0)
                return out;
            out.append(buffer, static_cast<size_t>(n));
        }
    }
    // True when nothing has arrived on the connection yet.
    static bool silent(int connection) {
        pollfd p{connection, POLLIN, 0};
        return ::poll(&p, 1, 0) == 0;
    }

private:
    int fd_ = -1;
    int port_ = 0;
    std::vector<int> accepted_;
};
