#pragma once
#include <cstdint>

namespace platform {

// Seedable generator (PCG32, XSH-RR output) implemented here so that a seed gives the
// same sequence on every platform and compiler. Integer draws are unbiased and use
// integer arithmetic only; float draws use one multiply and one add.
class Random {
public:
    Random() { initState(0); }
    explicit Random(int32_t seed) { initState(seed); }

    void initState(int32_t seed);
    uint32_t nextU32();

    // Integer in [min, maxExclusive); returns min when the range is empty.
    int32_t range(int32_t min, int32_t maxExclusive);
    // Float in [min, max], both ends reachable.
    float range(float min, float max);
    // Float in [0, 1].
    float value();

    // The shared generator for every random choice that does not shape the level.
    static Random& global();

private:
    uint64_t state_ = 0;
    uint64_t inc_ = 0;
};

}  // namespace platform
