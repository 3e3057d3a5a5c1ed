#pragma once
#include <optional>

namespace platform {

// Whether the device has a network to reach the backend through, for the game's connection
// check (asked every frame; the answer is looked up at most once a second).
class Reachability {
public:
    enum class Status { NotReachable, ViaCarrierDataNetwork, ViaLocalAreaNetwork };

    static Status current();
    static bool reachable() { return current() != Status::NotReachable; }
    // The backend runs on this machine: the loopback interface counts as a network.
    static void setLoopbackCounts(bool counts);
    // Tests and the developer tools force an answer; nullopt returns to the real one.
    static void setOverride(std::optional<Status> status);
};

}  // namespace platform
