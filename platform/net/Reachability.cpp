/*
 * Reports whether this machine has a working network interface, judged from the system's interface
 * list alone; nothing is sent, so a positive answer does not prove that a server can be reached.
 * current() prefers a forced status, then a cached lookup that it renews when too old. The setters
 * change the same shared state.
 */
#include "platform/net/Reachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include "platform/net/HttpClient.h"

namespace platform {

namespace {

constexpr double kLookupIntervalSeconds = 1.0;

struct ReachabilityState {
    std::optional<Reachability::Status> forced;
    bool loopbackCounts = false;
    // Far enough in the past that the first call to current() looks up.
    double lookedUpAt = -1e9;
    Reachability::Status last = Reachability::Status::NotReachable;
};

ReachabilityState& state() {
    static ReachabilityState s;
    return s;
}

// One interface that is up, running and has an IPv4 or IPv6 address is enough, whatever its kind.
Reachability::Status lookUp(bool loopbackCounts) {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return Reachability::Status::NotReachable;
    bool any = false;
    for (ifaddrs* i = list; i && !any; i = i->ifa_next) {
        if (!i->ifa_addr || !(i->ifa_flags & IFF_UP) || !(i->ifa_flags & IFF_RUNNING))
            continue;
        const int family = i->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6)
            continue;
        if ((i->ifa_flags & IFF_LOOPBACK) && !loopbackCounts)
            continue;
        any = true;
    }
    ::freeifaddrs(list);
    return any ? Reachability::Status::ViaLocalAreaNetwork : Reachability::Status::NotReachable;
}

}  // namespace

Reachability::Status Reachability::current() {
    ReachabilityState& s = state();
    if (s.forced)
        return *s.forced;
    const double now = HttpClient::now();
    // After a lookup at 10.0 seconds, a call at 10.4 gets the cached status and one at 11.0 looks
    // again.
    if (now - s.lookedUpAt >= kLookupIntervalSeconds) {
        s.last = lookUp(s.loopbackCounts);
        s.lookedUpAt = now;
    }
    return s.last;
}

void Reachability::setLoopbackCounts(bool counts) {
    state().loopbackCounts = counts;
    // Expires the cached status, which was found under the previous setting.
    state().lookedUpAt = -1e9;
}

// An empty value lifts the override and returns to real lookups.
void Reachability::setOverride(std::optional<Status> status) {
    state().forced = status;
}

}  // namespace platform
