#pragma once
#include <cstdint>

namespace tobrin {

// The kinds of special zombie, numbered as the blocks and the save data name them.
enum class SpecialType : int32_t {
    Bomb = 0,
    McFly = 1,
    Rocket = 2,
    Poppins = 3,
    Bat = 4,
    Fish = 5
};

}  // namespace tobrin
