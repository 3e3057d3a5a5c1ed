/*
 * Opens a connection by trying a host's addresses in turn, then sends bytes from a queue, with
 * poll() driving both. connect() starts at once on a numeric address, or hands a name to a worker
 * thread whose result pollLookup() collects; startNextAddress() and pollHandshake() then work
 * through the candidates until one opens. write() appends to queue_ and flush() drains it, while
 * fail() releases everything and records the reason. The Lookup record is the only state shared
 * with the worker, and its mutex guards it.
 */
#include "platform/net/TcpClient.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace platform {

// The storage is large enough for IPv4 and IPv6 alike; `length` tells ::connect how much of it is
// in use.
struct TcpClient::Address {
    sockaddr_storage storage{};
    socklen_t length = 0;
};

// A name lookup handed to a worker thread: getaddrinfo cannot be asked not to block. The
// worker owns a share of the result, so a client that gives up may simply let go of it.
struct TcpClient::Lookup {
    std::mutex mutex;
    // Set under the mutex after the other fields are filled; pollLookup reads them only once this
    // is true.
    bool done = false;
    std::vector<Address> addresses;
    std::string error;
};

namespace {

std::string errnoText(int code) {
    return std::strerror(code);
}

// Fills `out` when the host is a numeric IPv4 or IPv6 address (brackets allowed).
bool parseNumeric(const std::string& host, int port, sockaddr_storage& storage, socklen_t& length) {
    std::string bare = host;
    // inet_pton does not accept brackets, so "[::1]" is tried as "::1".
    if (bare.size() > 2 && bare.front() == '[' && bare.back() == ']')
        bare = bare.substr(1, bare.size() - 2);
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    if (inet_pton(AF_INET, bare.c_str(), &v4->sin_addr) == 1) {
        // inet_pton writes only the address bytes; family and port, in network byte order, have to
        // be added.
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<uint16_t>(port));
        length = sizeof(sockaddr_in);
        return true;
    }
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    if (inet_pton(AF_INET6, bare.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<uint16_t>(port));
        length = sizeof(sockaddr_in6);
        return true;
    }
    return false;
}

}  // namespace

TcpClient::TcpClient() = default;

TcpClient::~TcpClient() {
    closeSocket();
}

void TcpClient::connect(const std::string& host, int port, double now, double timeout) {
    // Dropping lookup_ does not stop an earlier worker; it finishes into its own record, which
    // this client no longer reads.
    closeSocket();
    lookup_.reset();
    addresses_.clear();
    queue_.clear();
    error_.clear();
    lastAttemptError_.clear();
    host_ = host;
    port_ = port;
    timeout_ = timeout;
    deadline_ = now + timeout;
    state_ = State::Connecting;
    if (host.empty()) {
        fail(State::Failed, "no address given");
        return;
    }
    if (port < 1 || port > 65535) {
        fail(State::Failed, "port " + std::to_string(port) + " is out of range 1-65535");
        return;
    }
    Address numeric;
    // A numeric address needs no thread, and the state may already be Connected or Failed when
    // connect() returns.
    if (parseNumeric(host, port, numeric.storage, numeric.length)) {
        addresses_.push_back(numeric);
        startNextAddress();
        return;
    }
    auto lookup = std::make_shared<Lookup>();
    lookup_ = lookup;
    // The thread captures the record and copies of the arguments, not `this`, so the client may be
    // destroyed while the lookup runs.
    std::thread([lookup, host, port] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        // Limits the answer to stream sockets; otherwise the same address could be listed once per
        // socket type.
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const std::string service = std::to_string(port);
        const int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
        std::vector<Address> addresses;
        for (addrinfo* a = found; rc == 0 && a; a = a->ai_next) {
            Address address;
            std::memcpy(&address.storage, a->ai_addr, a->ai_addrlen);
            address.length = static_cast<socklen_t>(a->ai_addrlen);
            addresses.push_back(address);
        }
        if (found)
            freeaddrinfo(found);
        // Locked only after the blocking lookup, so a poll() on the caller's thread waits for no
        // more than these assignments.
        std::lock_guard<std::mutex> lock(lookup->mutex);
        lookup->addresses = std::move(addresses);
        if (rc != 0)
            lookup->error = std::string("unknown host: ") + gai_strerror(rc);
        lookup->done = true;
    }).detach();
}

TcpClient::State TcpClient::poll(double now) {
    if (state_ == State::Connecting) {
        if (lookup_)
            pollLookup();
        else
            pollHandshake();
        // Tested after the step above, so an attempt that completes in this very poll wins over
        // the time-out. One deadline covers the lookup and all candidates together.
        if (state_ == State::Connecting && now >= deadline_) {
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%.2f", timeout_);
            fail(State::Failed, "timed out after " + std::string(seconds) + " s connecting to " +
                                    host_ + ":" + std::to_string(port_));
        }
    }
    // Runs in the same poll that opened the connection. flush() may turn the state to Broken, so
    // state_ is read again for the result.
    if (state_ == State::Connected)
        flush();
    return state_;
}

void TcpClient::pollLookup() {
    std::string error;
    {
        // The inner scope releases the mutex before lookup_ is reset, which may destroy the record
        // and the mutex in it.
        std::lock_guard<std::mutex> lock(lookup_->mutex);
        if (!lookup_->done)
            return;
        addresses_ = std::move(lookup_->addresses);
        error = lookup_->error;
    }
    lookup_.reset();
    if (addresses_.empty()) {
        fail(State::Failed, error.empty() ? "unknown host: no address found" : error);
        return;
    }
    startNextAddress();
}

// Tries the candidates in order until one is connecting or connected; fails when none is left.
void TcpClient::startNextAddress() {
    while (!addresses_.empty()) {
        const Address address = addresses_.front();
        // Removed before it is tried, so each candidate gets one attempt.
        addresses_.erase(addresses_.begin());
        fd_ = ::socket(address.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd_ < 0) {
            lastAttemptError_ = errnoText(errno);
            continue;
        }
        // Small messages go out at once rather than waiting to be coalesced.
        int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address.storage), address.length) ==
            0) {
            state_ = State::Connected;
            return;
        }
        // The handshake goes on in the background: state_ stays Connecting and fd_ stays open for
        // pollHandshake().
        if (errno == EINPROGRESS)
            return;
        // errno is saved before closeSocket(), whose ::close could overwrite it.
        lastAttemptError_ = errnoText(errno);
        closeSocket();
    }
    fail(State::Failed, lastAttemptError_ + " (" + host_ + ":" + std::to_string(port_) + ")");
}

void TcpClient::pollHandshake() {
    if (fd_ < 0) {
        startNextAddress();
        return;
    }
    // The zero time-out makes this a pure check. The socket turns writable when the handshake ends
    // either way, so SO_ERROR must tell success from failure.
    pollfd p{fd_, POLLOUT, 0};
    if (::poll(&p, 1, 0) <= 0)
        return;
    int code = 0;
    socklen_t length = sizeof code;
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &code, &length) != 0)
        code = errno;
    if (code == 0) {
        state_ = State::Connected;
        return;
    }
    lastAttemptError_ = errnoText(code);
    closeSocket();
    startNextAddress();
}

TcpClient::WriteResult TcpClient::write(std::string_view bytes) {
    if (state_ == State::Broken)
        return WriteResult::Broken;
    if (state_ != State::Connected)
        return WriteResult::NotOpen;
    // All or nothing: with 65000 bytes queued, 600 more would exceed 65536 and none are taken.
    if (queue_.size() + bytes.size() > kMaxQueuedBytes)
        return WriteResult::Full;
    queue_.append(bytes);
    return flush() ? WriteResult::Queued : WriteResult::Broken;
}

// Sends queued bytes until the socket would block. False when the connection broke.
bool TcpClient::flush() {
    while (!queue_.empty()) {
        // MSG_NOSIGNAL makes a closed peer show up as an error here; otherwise SIGPIPE could end
        // the process.
        const ssize_t sent = ::send(fd_, queue_.data(), queue_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            // A partial send keeps the rest in order: 600 sent of 1000 leaves 400 at the front.
            queue_.erase(0, static_cast<size_t>(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        fail(State::Broken, sent < 0 ? errnoText(errno) : "the connection took no bytes");
        return false;
    }
    return true;
}

void TcpClient::close() {
    // Only one attempt: what the socket does not take now is dropped below. If this flush fails,
    // the state still ends as Closed, with the reason left in error_.
    if (state_ == State::Connected)
        flush();
    closeSocket();
    lookup_.reset();
    addresses_.clear();
    queue_.clear();
    state_ = State::Closed;
}

void TcpClient::fail(State state, std::string why) {
    closeSocket();
    lookup_.reset();
    addresses_.clear();
    queue_.clear();
    error_ = std::move(why);
    state_ = state;
}

void TcpClient::closeSocket() {
    if (fd_ >= 0) {
        ::close(fd_);
        // Marks the socket as closed, so a repeated call, such as the destructor after fail(),
        // does not close a descriptor number that has since been reused.
        fd_ = -1;
    }
}

}  // namespace platform
