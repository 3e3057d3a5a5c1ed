/*
 * Keeps HTTP responses open and pushes database changes down them as server-sent events, all from
 * one thread around epoll. Other threads only queue work under the mutex and wake that thread
 * through an eventfd; live_ and the streams in it belong to the loop and need no lock. Each round
 * takes the queues, handles socket events, sends first values to new streams, applies changes,
 * then does shutdown, token and keep-alive work. A stream is ended by marking it dropped, and one
 * sweep at the end of the round closes the marked ones.
 */
#include "backend/StreamHub.h"

#include "backend/ServerLog.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace backend {

using nlohmann::json;

namespace {

int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Token expiry is compared with calendar time, while keep-alives use the steady clock, so setting
// the system clock does not disturb them.
int64_t wallSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// One open stream. It owns the socket from add() until the sweep closes it, and it holds the seat
// for just as long.
struct StreamHub::Live {
    int fd = -1;
    HttpFront::Seat seat;
    Watch watch;
    json last;               // the value last sent whole
    bool lastKnown = false;  // false once changes were sent as they came
    uint64_t after = 0;      // changes up to this one are in the first value
    std::string out;         // chunks not yet taken by the socket
    bool writable = false;   // watching for room to write
    bool dropped = false;
    int64_t nextKeepAlive = 0;
};

StreamHub::StreamHub(Reader reader, TokenCheck check, int keepAliveSeconds, size_t maxBufferedBytes)
    : reader_(std::move(reader)),
      check_(std::move(check)),
      keepAliveMs_(int64_t(keepAliveSeconds) * 1000),
      maxBuffered_(maxBufferedBytes) {
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = wake_;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev);
}

// The thread has to be joined before the members are touched. Streams are left in incoming_ only
// if the loop never ran, since its last round takes in and closes the others.
StreamHub::~StreamHub() {
    stop();
    for (auto& l : incoming_)
        ::close(l->fd);
    ::close(epoll_);
    ::close(wake_);
}

void StreamHub::start() {
    thread_ = std::thread([this] { loop(); });
}

// May be called again, as the destructor does after an earlier stop. stopping_ is never reset, so
// a stopped hub takes no more streams.
void StreamHub::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake();
    if (thread_.joinable())
        thread_.join();
}

// The eventfd only adds up a counter, so several wakes can merge into one; the work itself sits in
// the queues. The result can be ignored, because a full counter is already readable.
void StreamHub::wake() {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof one);
}

// Takes over the socket in every case and closes it at once when the hub is stopping. Only chunks
// are written from here on, so the response head must already have been sent.
void StreamHub::add(int fd, HttpFront::Seat seat, Watch watch) {
    auto live = std::make_unique<Live>();
    live->fd = fd;
    live->seat = std::move(seat);
    live->watch = std::move(watch);
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            ::close(fd);
            return;
        }
        incoming_.push_back(std::move(live));
    }
    wake();
}

void StreamHub::publish(const Database::Event& event) {
    {
        std::lock_guard lock(mutex_);
        // Numbers are given under the same mutex that the first read of a stream takes, so they
        // can be compared with its `after` mark.
        events_.push_back({++seq_, std::make_shared<const Database::Event>(event)});
    }
    wake();
}

void StreamHub::recheckAuth() {
    {
        std::lock_guard lock(mutex_);
        recheck_ = true;
    }
    wake();
}

// Room to write is asked for only while bytes are waiting. epoll is level-triggered here, so an
// idle socket with free buffer space would otherwise wake the loop without pause.
void StreamHub::watch(Live& l, bool writable) {
    if (l.writable == writable)
        return;
    l.writable = writable;
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLRDHUP | (writable ? EPOLLOUT : 0u);
    ev.data.fd = l.fd;
    ::epoll_ctl(epoll_, EPOLL_CTL_MOD, l.fd, &ev);
}

void StreamHub::flush(Live& l) {
    while (!l.out.empty() && !l.dropped) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a signal that
        // would end the process.
        ssize_t n = ::send(l.fd, l.out.data(), l.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            l.out.erase(0, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // The socket is full: what is left stays in `out` until epoll reports room, and only this
        // remainder counts against the limit below.
        if (n < 0 && errno == EAGAIN)
            break;
        l.dropped = true;
    }
    if (l.out.size() > maxBuffered_) {
        ServerLog::warning("a live stream that does not read its changes was closed");
        l.dropped = true;
    }
    if (!l.dropped)
        watch(l, !l.out.empty());
}

void StreamHub::send(Live& l, const char* name, const json& data) {
    // The JSON dump escapes line breaks, so the data always fits the single "data:" line that the
    // event format needs here.
    std::string text = std::string("event: ") + name + "\ndata: " + data.dump() + "\n\n";
    char size[32];
    // Each event is one HTTP chunk with its length in hex: a keep-alive with null data is 30 bytes
    // and is announced as 1e.
    std::snprintf(size, sizeof size, "%zx\r\n", text.size());
    l.out += size;
    l.out += text;
    l.out += "\r\n";
    l.nextKeepAlive = steadyMs() + keepAliveMs_;
    flush(l);
}

void StreamHub::end(Live& l, const char* name, const json& data) {
    send(l, name, data);
    // The zero-length chunk ends the HTTP body. The flag is set only after the flush, because a
    // dropped stream sends nothing more.
    l.out += "0\r\n\r\n";
    flush(l);
    l.dropped = true;
}

// Changes at or below the watched path are passed on as they are. A change above it, or one
// touching a filtered watch, leads to a single read of the whole value after the batch, sent only
// if it differs from what the client is known to hold.
void StreamHub::apply(Live& l, const std::vector<Queued>& events) {
    const Path& path = l.watch.path;
    bool full = false;
    for (const Queued& q : events) {
        if (q.seq <= l.after || l.dropped)
            continue;
        const Database::Event& e = *q.event;
        if (path.contains(e.path) && !l.watch.filtered) {
            // For a stream on /a, a change at /a/b/c is sent with path "/b/c", and one at /a
            // itself with "/".
            std::string rel = "/" + path.relative(e.path).storageKey();
            send(l, e.patch ? "patch" : "put", {{"path", rel}, {"data", e.data}});
            l.lastKnown = false;
        } else if (path.contains(e.path) || e.path.contains(path)) {
            full = true;
        }
    }
    if (full && !l.dropped) {
        json now = reader_(l.watch, {});
        if (!l.lastKnown || now != l.last) {
            l.last = std::move(now);
            l.lastKnown = true;
            send(l, "put", {{"path", "/"}, {"data", l.last}});
        }
    }
}

void StreamHub::loop() {
    epoll_event ready[256];
    for (;;) {
        int64_t now = steadyMs();
        // The one-second cap lets token expiry be noticed on idle streams and bounds how long
        // queued work waits.
        int64_t wait = 1000;
        for (auto& [fd, l] : live_)
            wait = std::min(wait, l->nextKeepAlive - now);
        // An overdue keep-alive makes the wait negative, which epoll would take as endless, hence
        // the floor of 0.
        int n = ::epoll_wait(epoll_, ready, 256, static_cast<int>(std::max<int64_t>(0, wait)));
        std::vector<std::unique_ptr<Live>> incoming;
        std::vector<Queued> events;
        bool recheck = false, stopping = false;
        {
            // The lock covers only the swap. The reader's callback below takes this same mutex, so
            // holding it through the round would deadlock.
            std::lock_guard lock(mutex_);
            incoming.swap(incoming_);
            events.swap(events_);
            recheck = recheck_;
            recheck_ = false;
            stopping = stopping_;
        }
        for (int i = 0; i < n; ++i) {
            int fd = ready[i].data.fd;
            if (fd == wake_) {
                uint64_t v;
                [[maybe_unused]] ssize_t r = ::read(wake_, &v, sizeof v);
                continue;
            }
            auto it = live_.find(fd);
            if (it == live_.end())
                continue;
            Live& l = *it->second;
            if (ready[i].events & EPOLLIN) {
                // A stream's client has nothing to say: anything read is dropped, the end of
                // the input ends the stream.
                char buf[4096];
                ssize_t r = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
                if (r == 0 || (r < 0 && errno != EAGAIN && errno != EINTR))
                    l.dropped = true;
            }
            if (ready[i].events & (EPOLLHUP | EPOLLERR | EPOLLRDHUP))
                l.dropped = true;
            if ((ready[i].events & EPOLLOUT) && !l.dropped)
                flush(l);
        }
        for (auto& l : incoming) {
            Live& live = *l;
            // The reader must call back at a point where the value holds the changes published so
            // far and no later ones. If seq_ is 7 then, queued changes 6 and 7 are skipped for
            // this stream and 8 is sent.
            live.last = reader_(live.watch, [&] {
                std::lock_guard lock(mutex_);
                live.after = seq_;
            });
            live.lastKnown = true;
            // Registration comes before the first send, because a partial send modifies the
            // socket's epoll entry, which has to exist by then.
            epoll_event ev{};
            ev.events = EPOLLIN | EPOLLRDHUP;
            ev.data.fd = live.fd;
            ::epoll_ctl(epoll_, EPOLL_CTL_ADD, live.fd, &ev);
            send(live, "put", {{"path", "/"}, {"data", live.last}});
            live_[live.fd] = std::move(l);
        }
        // Applied before the shutdown check, so changes taken in the last round go out ahead of
        // the cancel event.
        if (!events.empty())
            for (auto& [fd, l] : live_)
                apply(*l, events);
        now = steadyMs();
        int64_t wall = wallSeconds();
        for (auto& [fd, lp] : live_) {
            Live& l = *lp;
            if (l.dropped)
                continue;
            if (stopping) {
                end(l, "cancel", "The server is shutting down.");
                continue;
            }
            bool player = l.watch.caller.kind == Caller::Kind::Player;
            // A tokenExpires of 0 means no expiry. The token check itself runs only in a round
            // where a recheck was asked for, and callers of other kinds skip both tests.
            if (player && ((l.watch.tokenExpires && wall >= l.watch.tokenExpires) ||
                           (recheck && !check_(l.watch.token)))) {
                end(l, "auth_revoked", "credential is no longer valid");
                continue;
            }
            if (now >= l.nextKeepAlive)
                send(l, "keep-alive", nullptr);
        }
        // Closing waits until here so that a socket number cannot be reused while this round's
        // events still refer to it.
        for (auto it = live_.begin(); it != live_.end();) {
            if (it->second->dropped) {
                ::epoll_ctl(epoll_, EPOLL_CTL_DEL, it->first, nullptr);
                ::shutdown(it->first, SHUT_WR);
                ::close(it->first);
                it = live_.erase(it);
            } else {
                ++it;
            }
        }
        // Returning only after the sweep means every stream has been closed when stop() has joined
        // the thread.
        if (stopping)
            return;
    }
}

}  // namespace backend
