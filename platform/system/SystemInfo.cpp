#include "platform/system/SystemInfo.h"

#include <unistd.h>

namespace platform {

int64_t SystemInfo::memoryMegabytes() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<int64_t>(pages) * pageSize / (1024 * 1024);
}

}  // namespace platform
