/*
 * Provides the far end of the client tests: the real backend as a separate program, a thread that
 * answers with one fixed response, and a port that refuses connections. The polling helpers drive
 * HttpClient from the test's own thread while those servers answer from theirs. Each server and
 * folder is tied to the lifetime of its object, so cleanup follows from the order of declaration.
 */
#pragma once
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/HttpClient.h"
#include "tests/support/BackendLauncher.h"

namespace backend_client_test {

// A fresh temporary folder, removed with its contents at the end.
class TempFolder {
public:
    // mkdtemp writes the chosen name over the X characters, so the pattern has to be a writable
    // array. If it fails, path_ stays empty.
    TempFolder() {
        char pattern[] = "/tmp/tobrin-client-test-XXXXXX";
        if (mkdtemp(pattern))
            path_ = pattern;
    }
    // The error_code form reports problems without throwing, which a destructor must not do.
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The real tobrin-backend program on a free loopback port with its own data folder.
class BackendServer {
public:
    explicit BackendServer(std::vector<std::string> extra = {}) : extra_(std::move(extra)) {}

    bool start() {
        return server_.start(
            {TOBRIN_BACKEND_BIN, TOBRIN_BACKEND_CONFIG, data_.path(), extra_, 10, true});
    }
    void stop() { server_.stop(); }
    std::string url() const { return server_.url(); }
    // The operator's credential, for writes the access rules keep from players.
    std::string operatorSecret() const {
        // getline drops the line end, and a file that cannot be read gives an empty string.
        std::ifstream in(data_.path() + "/operator.secret");
        std::string s;
        std::getline(in, s);
        return s;
    }

private:
    std::vector<std::string> extra_;
    TempFolder data_;
    test_support::BackendLauncher server_;  // stops before the folder goes
};

// A loopback HTTP server on a thread that answers every request with one canned response
// and keeps the requests it read.
class CannedServer {
public:
    explicit CannedServer(std::string response) : response_(std::move(response)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port is left at 0, so the system picks a free one on bind, and getsockname then
        // reads back which it was.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 8);
        socklen_t length = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
        port_ = ntohs(a.sin_port);
        // Started last, because the thread uses fd_ at once. The socket is already listening by
        // then, so a client may connect as soon as the constructor returns.
        thread_ = std::thread([this] { serve(); });
    }
    // The thread is joined before the socket is closed, since it polls that descriptor until it
    // sees stop_. An idle server notices within about 20 ms; one waiting on a silent client can
    // take up to 2 seconds.
    ~CannedServer() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    std::string url(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Returns a copy made under the lock, because the server thread may append while the test
    // reads.
    std::vector<std::string> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0)
                continue;
            std::string request;
            // Stays at the largest possible value until the headers are complete, so the loop
            // keeps reading; after that it is the full size of the request.
            size_t want = std::string::npos;
            while (request.size() < want) {
                pollfd q{c, POLLIN, 0};
                if (::poll(&q, 1, 2000) <= 0)
                    break;
                char buffer[4096];
                const ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<size_t>(n));
                const size_t end = request.find("\r\n\r\n");
                if (end != std::string::npos && want == std::string::npos) {
                    size_t length = 0;
                    // The name is matched with this exact spelling, and the 16 added below is its
                    // length including the space. A match past the end of the headers is body text
                    // and is ignored.
                    const size_t at = request.find("Content-Length: ");
                    if (at != std::string::npos && at < end)
                        length = std::strtoul(request.c_str() + at + 16, nullptr, 10);
                    // With the blank line found at 96 and a length of 20, the request is 96 + 4 +
                    // 20 = 120 bytes.
                    want = end + 4 + length;
                }
            }
            {
                // A request cut short by a timeout or a closed connection is recorded and answered
                // too.
                std::lock_guard lock(mutex_);
                requests_.push_back(request);
            }
            ::send(c, response_.data(), response_.size(), MSG_NOSIGNAL);
            ::shutdown(c, SHUT_WR);
            ::close(c);
        }
    }

    std::string response_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

// A loopback port where nothing listens.
inline int closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t length = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    ::close(fd);
    return ntohs(a.sin_port);
}

// Polls like a frame loop until `done` holds (bounded in real time); returns the polls made.
template <class Done>
int pollUntil(platform::HttpClient& http, Done done, double seconds = 10) {
    int polls = 0;
    // The limit is in real time, so it holds however few polls fit into it. The condition is
    // tested before the first poll, so one that already holds returns 0.
    const double end = platform::HttpClient::now() + seconds;
    while (!done() && platform::HttpClient::now() < end) {
        http.poll();
        ++polls;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return polls;
}

// Polls for a stretch of real time.
inline void pollFor(platform::HttpClient& http, double seconds) {
    pollUntil(
        http, [] { return false; }, seconds);
}

}  // namespace backend_client_test
