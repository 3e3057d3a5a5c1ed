// Held-connection load on the real backend server over loopback: many keep-alive clients each
// asking for a simple value once a second while many live streams stay open, against the same
// request made by one lone client in the same run.
//
//   backend_load [--clients N] [--streams N] [--seconds N]
//
// Bounded: at most 5,000 clients and 1,000 streams, at most 60 s of load, loopback only.
#include "tests/backend/BackendProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using backend::test::BackendProcess;

// Sent with sizeof minus one, so the terminating zero stays off the wire. HTTP/1.1 without a
// Connection header keeps the connection open, which lets one socket carry request after request.
const char getRequest[] = "GET /serverData/serverOn.json HTTP/1.1\r\nHost: load\r\n\r\n";
const char streamRequest[] =
    "GET /serverData.json HTTP/1.1\r\nHost: load\r\nAccept: text/event-stream\r\n\r\n";

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Opens a connection to the loopback port with `from` as its source address; the local port stays
// 0, so the kernel picks one. The socket turns non-blocking only after connect, so the connection
// is either established or failed on return. The caller owns the descriptor; on failure it is
// closed here and -1 comes back.
int connectFrom(const std::string& from, int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    // The requests are tiny, and Nagle's algorithm could hold one back and add its delay to the
    // measured latency.
    int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

// One held connection, either a polling client or a live stream. `in` keeps bytes not yet
// consumed. A client has at most one request out, marked by `waiting`, and `sentAt` belongs to
// that request; `answered` counts for clients, `events` for streams.
struct Peer {
    int fd = -1;
    bool stream = false;
    std::string in;
    Clock::time_point sentAt;
    Clock::time_point nextAt;
    bool waiting = false;
    int answered = 0;
    int events = 0;
};

// A whole response in `in`: its length, or 0 while incomplete.
size_t responseLength(const std::string& in) {
    size_t head = in.find("\r\n\r\n");
    if (head == std::string::npos)
        return 0;
    // A match past the head lies in the body and does not count. Without this exact header the
    // response reads as incomplete.
    size_t at = in.find("Content-Length: ");
    if (at == std::string::npos || at > head)
        return 0;
    // 16 is the length of "Content-Length: ", and strtoul stops at the line's end. With the blank
    // line found at 60 and a body of 4 bytes the whole response is 60 + 4 + 4 = 68 bytes.
    size_t body = std::strtoul(in.c_str() + at + 16, nullptr, 10);
    return in.size() >= head + 4 + body ? head + 4 + body : 0;
}

// Takes a copy, so sorting leaves the caller's samples in order. The index is p times the size,
// rounded down and capped at the last: of 200 samples, 0.5 picks index 100, and 1.0 gives 200,
// capped to 199, the maximum.
double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * v.size()))];
}

// One lone keep-alive client asking `count` times, one after another.
std::vector<double> lone(int port, int count) {
    std::vector<double> out;
    int fd = connectFrom("127.0.0.1", port);
    if (fd < 0)
        return out;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::string in;
    for (int i = 0; i < count; ++i) {
        auto start = Clock::now();
        ::send(fd, getRequest, sizeof getRequest - 1, MSG_NOSIGNAL);
        // With one request out at a time, nothing of a later response can be in the buffer, so
        // clearing it loses no bytes.
        in.clear();
        while (!responseLength(in)) {
            char buf[4096];
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                return out;
            in.append(buf, static_cast<size_t>(n));
        }
        out.push_back(ms(Clock::now() - start));
    }
    ::close(fd);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    int clients = 2000, streams = 500, seconds = 10;
    // Flags come in pairs with their values: a last flag without a value is ignored, and an
    // unknown one is skipped together with its value. Text that is no number reads as 0 and is
    // then clamped.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        int v = std::atoi(argv[i + 1]);
        if (a == "--clients")
            clients = std::clamp(v, 1, 5000);
        else if (a == "--streams")
            streams = std::clamp(v, 0, 1000);
        else if (a == "--seconds")
            seconds = std::clamp(v, 1, 60);
    }
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
    // 64 descriptors are left over for everything besides the load sockets; the defaults need 2000
    // + 500 + 64 = 2564.
    if (files.rlim_cur < static_cast<rlim_t>(clients + streams + 64)) {
        std::fprintf(stderr, "backend_load: only %ld descriptors allowed\n",
                     static_cast<long>(files.rlim_cur));
        return 1;
    }
    BackendProcess server;
    if (!server.start()) {
        std::fprintf(stderr, "backend_load: the server did not start\n");
        return 1;
    }
    std::string secret;
    std::ifstream(server.dataDir() + "/operator.secret") >> secret;
    int port = server.port();

    // Measured before any load connection is opened, so that the baseline sees the server without
    // them.
    std::vector<double> alone = lone(port, 2000);

    int ep = ::epoll_create1(EPOLL_CLOEXEC);
    std::vector<Peer> peers;
    peers.reserve(static_cast<size_t>(clients + streams));
    // 100 connections per loopback address, well inside the server's limit per address.
    auto address = [](int i) { return "127.0.1." + std::to_string(1 + i / 100); };
    auto start = Clock::now();
    for (int i = 0; i < streams + clients; ++i) {
        Peer p;
        // Streams take the first indices, clients the rest. With 500 streams and 2,000 clients,
        // connection 1500 is client 1000 and is first due 500 ms after `start`.
        p.stream = i < streams;
        p.fd = connectFrom(address(i), port);
        if (p.fd < 0) {
            std::fprintf(stderr, "backend_load: connection %d failed\n", i);
            return 1;
        }
        if (p.stream)
            ::send(p.fd, streamRequest, sizeof streamRequest - 1, MSG_NOSIGNAL);
        // Clients start spread over the first second so that the load is steady.
        p.nextAt = start + std::chrono::milliseconds(1000 * (i - streams) / std::max(1, clients));
        peers.push_back(std::move(p));
        epoll_event ev{};
        ev.events = EPOLLIN;
        // The event carries the index into `peers`, which must therefore keep its order while the
        // load runs.
        ev.data.u32 = static_cast<uint32_t>(peers.size() - 1);
        ::epoll_ctl(ep, EPOLL_CTL_ADD, peers.back().fd, &ev);
    }
    double connectMs = ms(Clock::now() - start);

    httplib::Client writer("127.0.0.1", port);
    std::vector<double> latencies;
    auto end = Clock::now() + std::chrono::seconds(seconds);
    auto nextWrite = Clock::now() + std::chrono::milliseconds(500);
    int writes = 0;
    std::vector<epoll_event> ready(1024);
    while (Clock::now() < end) {
        auto now = Clock::now();
        for (Peer& p : peers) {
            if (!p.stream && !p.waiting && now >= p.nextAt) {
                // All requests of one sweep share the time read before it, so a latency includes
                // the sends made ahead of it.
                p.sentAt = now;
                p.waiting = true;
                ::send(p.fd, getRequest, sizeof getRequest - 1, MSG_NOSIGNAL);
            }
        }
        // Put blocks until it is answered, so its time also counts in the latency of responses
        // that arrive meanwhile.
        if (now >= nextWrite) {
            writer.Put("/serverData/loadTick.json?auth=" + secret, std::to_string(writes++),
                       "application/json");
            nextWrite = now + std::chrono::milliseconds(500);
        }
        // The 2 ms timeout brings the loop back to due requests and writes even when no socket has
        // data. Sockets beyond the 1,024 reported stay ready for the next call, as the events are
        // level-triggered.
        int n = ::epoll_wait(ep, ready.data(), static_cast<int>(ready.size()), 2);
        for (int i = 0; i < n; ++i) {
            Peer& p = peers[ready[i].data.u32];
            char buf[16384];
            ssize_t got;
            // Reads until the non-blocking socket has nothing more to give.
            while ((got = ::recv(p.fd, buf, sizeof buf, 0)) > 0) {
                p.in.append(buf, static_cast<size_t>(got));
                if (p.stream) {
                    for (size_t at = 0; (at = p.in.find("event: put", at)) != std::string::npos;
                         at += 10)
                        ++p.events;
                    // The tail kept is shorter than the marker: a marker split over two reads
                    // is counted once.
                    if (p.in.size() > 9)
                        p.in.erase(0, p.in.size() - 9);
                    continue;
                }
                size_t length;
                while ((length = responseLength(p.in)) > 0) {
                    p.in.erase(0, length);
                    latencies.push_back(ms(Clock::now() - p.sentAt));
                    ++p.answered;
                    p.waiting = false;
                    // Counted from the sending, not the answer, so latency does not stretch the
                    // one-second pace. After an answer slower than a second the next request is
                    // due at once.
                    p.nextAt = p.sentAt + std::chrono::seconds(1);
                }
            }
        }
    }
    int unanswered = 0, quietStreams = 0;
    for (const Peer& p : peers) {
        if (!p.stream && p.answered == 0)
            ++unanswered;
        // One put event is not enough: a stream passes only from the second on.
        if (p.stream && p.events < 2)
            ++quietStreams;
        ::close(p.fd);
    }
    ::close(ep);

    std::printf("lone client, %zu GETs: p50 %.3f ms, p99 %.3f ms\n", alone.size(),
                percentile(alone, 0.5), percentile(alone, 0.99));
    std::printf(
        "%d keep-alive clients + %d open streams, %d s: %zu GETs, p50 %.3f ms, "
        "p99 %.3f ms, max %.3f ms\n",
        clients, streams, seconds, latencies.size(), percentile(latencies, 0.5),
        percentile(latencies, 0.99), percentile(latencies, 1.0));
    // The floor avoids a division by zero when the lone client has no samples.
    std::printf("p99 ratio to the lone client: %.1f\n",
                percentile(latencies, 0.99) / std::max(1e-9, percentile(alone, 0.99)));
    std::printf(
        "connections opened in %.0f ms; clients never answered: %d; streams that missed "
        "the changes: %d (of %d writes)\n",
        connectMs, unanswered, quietStreams, writes);
    // Only unanswered clients and quiet streams fail the run; the latencies are reported without a
    // limit.
    return unanswered == 0 && quietStreams == 0 ? 0 : 1;
}
