#include "backend/HttpFront.h"

#include "backend/ServerLog.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>

namespace backend {

namespace {

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The numeric address of a socket's end as text, and its port; empty for other families.
std::string addressText(const sockaddr_storage& addr, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    port = 0;
    if (addr.ss_family == AF_INET) {
        const auto* a = reinterpret_cast<const sockaddr_in*>(&addr);
        ::inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
        port = ntohs(a->sin_port);
    } else if (addr.ss_family == AF_INET6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(&addr);
        ::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
        port = ntohs(a->sin6_port);
    }
    return text;
}

constexpr int64_t drainMs = 2000;
constexpr size_t maxDrainBytes = 64u << 20;

// The accept loop hands each socket straight to the watch list, on its own thread.
class InlineQueue : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override {}
};

}  // namespace

struct HttpFront::Connection {
    int fd = -1;
    std::string address;
    int port = 0;
    Seat seat;
    std::string in;  // bytes read and not yet used
    size_t pos = 0;
    // Held by one worker (or by the sweeper closing it): nobody else touches it meanwhile.
    bool busy = false;
    int64_t idleSince = 0;
    int64_t requestSince = 0;  // first byte of the request still being read, 0 when none
    bool closeAfter = false;
    bool peerClosed = false;
    int64_t drainUntil = 0;  // closing: the answer is out, what the client still sends is read away
    size_t drained = 0;
    Takeover take;

    size_t pending() const { return in.size() - pos; }
    bool hasHeaderBlock() const { return in.find("\r\n\r\n", pos) != std::string::npos; }
    void compact() {
        in.erase(0, pos);
        pos = 0;
    }
};

namespace {
thread_local HttpFront::Connection* current = nullptr;
}

// Reads through the connection's buffer first, then from the socket with a time-out.
class HttpFront::ConnectionStream : public httplib::Stream {
public:
    ConnectionStream(Connection& c, int timeoutMs) : c_(c), timeoutMs_(timeoutMs) {}

    bool is_readable() const override { return c_.pending() > 0 || wait(POLLIN); }
    bool is_writable() const override { return wait(POLLOUT); }
    ssize_t read(char* ptr, size_t size) override {
        if (c_.pending() > 0) {
            size_t n = std::min(size, c_.pending());
            std::memcpy(ptr, c_.in.data() + c_.pos, n);
            c_.pos += n;
            return static_cast<ssize_t>(n);
        }
        for (;;) {
            if (!wait(POLLIN))
                return -1;
            ssize_t n = ::recv(c_.fd, ptr, size, 0);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            return n;
        }
    }
    ssize_t write(const char* ptr, size_t size) override {
        for (;;) {
            ssize_t n = ::send(c_.fd, ptr, size, MSG_NOSIGNAL);
            if (n >= 0)
                return n;
            if (errno != EAGAIN && errno != EINTR)
                return -1;
            if (!wait(POLLOUT))
                return -1;
        }
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = c_.address;
        port = c_.port;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        ip.clear();
        port = 0;
        if (::getsockname(c_.fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return;
        ip = addressText(addr, port);
    }
    socket_t socket() const override { return c_.fd; }

private:
    bool wait(short what) const {
        pollfd p{c_.fd, what, 0};
        int r;
        do {
            r = ::poll(&p, 1, timeoutMs_);
        } while (r < 0 && errno == EINTR);
        return r > 0 && (p.revents & (what | POLLHUP | POLLERR));
    }
    Connection& c_;
    int timeoutMs_;
};

HttpFront::HttpFront(Limits limits) : limits_(limits) {
    new_task_queue = [] { return new InlineQueue; };
    // Only announced in the answers' Keep-Alive header: the front keeps a connection for any
    // number of requests until it is idle too long.
    set_keep_alive_timeout(std::max(1, limits_.idleTimeoutMs / 1000));
    set_keep_alive_max_count(100000);
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = wake_;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev);
}

HttpFront::~HttpFront() {
    shutdown();
    ::close(epoll_);
    ::close(wake_);
}

void HttpFront::widenBacklog() {
    // The listener is made with a backlog of a handful; a burst of clients past it would wait
    // seconds for their connection to be retried.
    ::listen(svr_sock_, SOMAXCONN);
}

bool HttpFront::serve() {
    stopping_ = false;
    sweeper_ = std::thread([this] { sweep(); });
    for (size_t i = 0; i < std::max<size_t>(1, limits_.workers); ++i)
        workers_.emplace_back([this] { work(); });
    return listen_after_bind();
}

void HttpFront::stopListening() {
    // httplib's own stop() does nothing until its accept loop has begun; closing the socket
    // ends the loop whenever it runs.
    socket_t sock = svr_sock_.exchange(INVALID_SOCKET);
    if (sock != INVALID_SOCKET) {
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
    }
}

void HttpFront::shutdown() {
    stopListening();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof one);
    stopped_.notify_all();
    if (sweeper_.joinable())
        sweeper_.join();
    for (std::thread& t : workers_)
        if (t.joinable())
            t.join();
    workers_.clear();
    std::map<int, std::shared_ptr<Connection>> left;
    {
        std::lock_guard lock(mutex_);
        left.swap(connections_);
    }
    for (auto& [fd, c] : left)
        ::close(fd);
}

void HttpFront::handOver(Takeover take) {
    if (current)
        current->take = std::move(take);
}

void HttpFront::closeAfter() {
    if (current)
        current->closeAfter = true;
}

size_t HttpFront::connections() const {
    std::lock_guard lock(mutex_);
    return seats_;
}

HttpFront::Seat HttpFront::seatFor(const std::string& address) {
    std::lock_guard lock(mutex_);
    size_t& mine = perAddress_[address];
    if (seats_ >= limits_.maxConnections || mine >= limits_.maxPerAddress) {
        if (mine == 0)
            perAddress_.erase(address);
        return nullptr;
    }
    ++mine;
    ++seats_;
    struct Held {
        Held(HttpFront* f, std::string a) : front(f), address(std::move(a)) {}
        Held(const Held&) = delete;
        HttpFront* front;
        std::string address;
        ~Held() {
            std::lock_guard lock(front->mutex_);
            --front->seats_;
            auto it = front->perAddress_.find(address);
            if (it != front->perAddress_.end() && --it->second == 0)
                front->perAddress_.erase(it);
        }
    };
    return std::make_shared<Held>(this, address);
}

bool HttpFront::process_and_close_socket(socket_t sock) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    int port = 0;
    std::string text;
    if (::getpeername(sock, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        text = addressText(addr, port);
    Seat seat = seatFor(text);
    if (!seat) {
        // Over the limit: refused at once, so one address cannot take every place.
        ::close(sock);
        return true;
    }
    ::fcntl(sock, F_SETFL, ::fcntl(sock, F_GETFL) | O_NONBLOCK);
    int yes = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    auto c = std::make_shared<Connection>();
    c->fd = sock;
    c->address = text;
    c->port = port;
    c->seat = std::move(seat);
    c->idleSince = nowMs();
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            ::close(sock);
            return true;
        }
        connections_[sock] = c;
    }
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
    ev.data.fd = sock;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, sock, &ev);
    return true;
}

void HttpFront::rearm(const Connection& c) {
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
    ev.data.fd = c.fd;
    ::epoll_ctl(epoll_, EPOLL_CTL_MOD, c.fd, &ev);
}

void HttpFront::forget(const std::shared_ptr<Connection>& c) {
    std::lock_guard lock(mutex_);
    auto it = connections_.find(c->fd);
    if (it != connections_.end() && it->second == c)
        connections_.erase(it);
}

void HttpFront::closeConnection(const std::shared_ptr<Connection>& c) {
    if (c->fd < 0)
        return;
    forget(c);
    ::close(c->fd);
    c->fd = -1;
    c->seat.reset();
}

void HttpFront::linger(const std::shared_ptr<Connection>& c) {
    // Closing at once with an unread body would reset the connection and lose the answer
    // before the client reads it: the writing side closes, the rest of the body is read away.
    ::shutdown(c->fd, SHUT_WR);
    {
        std::lock_guard lock(mutex_);
        c->busy = false;
        c->drainUntil = nowMs() + drainMs;
        c->in.clear();
        c->pos = 0;
    }
    rearm(*c);
}

void HttpFront::release(const std::shared_ptr<Connection>& c) {
    {
        std::lock_guard lock(mutex_);
        c->busy = false;
    }
    rearm(*c);
}

void HttpFront::readMore(const std::shared_ptr<Connection>& c) {
    char buf[16384];
    if (c->drainUntil) {
        for (;;) {
            ssize_t n = ::recv(c->fd, buf, sizeof buf, 0);
            if (n > 0) {
                c->drained += static_cast<size_t>(n);
                if (c->drained > maxDrainBytes)
                    break;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN) {
                release(c);
                return;
            }
            break;
        }
        closeConnection(c);
        return;
    }
    for (;;) {
        ssize_t n = ::recv(c->fd, buf, sizeof buf, 0);
        if (n > 0) {
            c->in.append(buf, static_cast<size_t>(n));
            if (c->pending() > limits_.maxHeaderBytes)
                break;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            break;
        if (n == 0 && c->hasHeaderBlock()) {
            // The client sent its request and closed its side: answer it, then close.
            c->peerClosed = true;
            break;
        }
        closeConnection(c);  // closed by the client, or failed
        return;
    }
    int64_t now = nowMs();
    if (c->pending() == 0) {
        c->compact();
        release(c);
        return;
    }
    if (c->requestSince == 0)
        c->requestSince = now;
    if (c->hasHeaderBlock()) {
        serveOne(c);
        return;
    }
    if (c->pending() > limits_.maxHeaderBytes) {
        static const char tooLarge[] =
            "HTTP/1.1 431 Request Header Fields Too Large\r\nConnection: close\r\n"
            "Content-Length: 0\r\n\r\n";
        [[maybe_unused]] ssize_t w = ::send(c->fd, tooLarge, sizeof tooLarge - 1, MSG_NOSIGNAL);
        closeConnection(c);
        return;
    }
    release(c);
}

void HttpFront::sweep() {
    // Only the time-outs: the workers themselves wait for the connections.
    for (;;) {
        std::vector<std::shared_ptr<Connection>> expired;
        {
            std::unique_lock lock(mutex_);
            if (stopped_.wait_for(lock, std::chrono::milliseconds(200),
                                  [this] { return stopping_.load(); }))
                return;
            int64_t now = nowMs();
            for (auto& [fd, c] : connections_) {
                if (c->busy)
                    continue;
                bool slow = c->requestSince && now - c->requestSince > limits_.headerTimeoutMs;
                bool idle = !c->requestSince && now - c->idleSince > limits_.idleTimeoutMs;
                bool drained = c->drainUntil && now > c->drainUntil;
                if (slow || idle || drained) {
                    // Held, so that no worker takes it up while it is being closed.
                    c->busy = true;
                    expired.push_back(c);
                }
            }
        }
        for (auto& c : expired)
            closeConnection(c);
    }
}

void HttpFront::work() {
    // Every worker waits on the connections itself and serves the one that becomes ready: a
    // request costs no hand-over from a watching thread to a worker. One event per wait, so
    // that ready connections spread over the workers.
    for (;;) {
        epoll_event event{};
        int n = ::epoll_wait(epoll_, &event, 1, 200);
        if (stopping_.load())
            return;
        // The wake-up stays readable, so that it reaches every worker.
        if (n <= 0 || event.data.fd == wake_)
            continue;
        std::shared_ptr<Connection> c;
        {
            std::lock_guard lock(mutex_);
            auto it = connections_.find(event.data.fd);
            if (it == connections_.end() || it->second->busy)
                continue;
            c = it->second;
            c->busy = true;
        }
        readMore(c);
    }
}

void HttpFront::serveOne(const std::shared_ptr<Connection>& c) {
    auto setup = [](httplib::Request& req) {
        // Live streams are written by the stream loop as plain chunks, never compressed.
        if (req.get_header_value("Accept").find("text/event-stream") != std::string::npos)
            req.headers.erase("Accept-Encoding");
    };
    for (;;) {
        ConnectionStream stream(*c, limits_.readTimeoutMs);
        c->take = nullptr;
        c->closeAfter = false;
        bool closed = false;
        current = c.get();
        bool ok = process_request(stream, stopping_.load(), closed, setup);
        current = nullptr;
        c->requestSince = 0;
        if (c->take) {
            forget(c);
            Takeover take = std::move(c->take);
            int fd = c->fd;
            c->fd = -1;
            take(fd, std::move(c->seat));
            return;
        }
        if (c->peerClosed) {
            closeConnection(c);
            return;
        }
        if (c->closeAfter && ok && !stopping_.load()) {
            linger(c);
            return;
        }
        if (!ok || closed || c->closeAfter || stopping_.load()) {
            closeConnection(c);
            return;
        }
        c->compact();
        int64_t now = nowMs();
        if (c->hasHeaderBlock()) {
            c->requestSince = now;
            continue;  // the next request is already here
        }
        {
            std::lock_guard lock(mutex_);
            c->busy = false;
            c->idleSince = now;
            if (c->pending() > 0)
                c->requestSince = now;
        }
        rearm(*c);
        return;
    }
}

}  // namespace backend
