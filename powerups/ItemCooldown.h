#pragma once
#include <string>

namespace tobrin {

// An item name that blocks may not place again until its timer runs out.
class ItemCooldown {
public:
    std::string item;
    float timer = 0;  // seconds left

    // Counts the frame time off; true once it has run out.
    bool RemoveTimer();
};

}  // namespace tobrin
