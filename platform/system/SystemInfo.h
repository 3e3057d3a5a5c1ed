#pragma once
#include <cstdint>

namespace platform {

// Facts about the device the game runs on.
class SystemInfo {
public:
    // System memory in megabytes (0 when unknown).
    static int64_t memoryMegabytes();
};

}  // namespace platform
