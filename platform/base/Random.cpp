/*
 * Steps a 64-bit linear congruential state and scrambles the old state into 32 bits per draw; the
 * other draws build on nextU32(). The same seed and the same order of calls give the same
 * sequence, though an integer range() may use no draw or several.
 */
#include "platform/base/Random.h"

namespace platform {
namespace {
constexpr uint64_t kMultiplier = 6364136223846793005ULL;
constexpr uint64_t kStream = 1442695040888963407ULL;
// Dividing by 2^24 - 1, the largest 24-bit value, lets value() reach exactly 1.
constexpr float kInv24 = 1.0f / 16777215.0f;
}  // namespace

void Random::initState(int32_t seed) {
    state_ = 0;
    inc_ = kStream | 1u;
    nextU32();
    state_ += static_cast<uint64_t>(static_cast<uint32_t>(seed)) * 0x9E3779B97F4A7C15ULL;
    nextU32();
}

uint32_t Random::nextU32() {
    uint64_t old = state_;
    state_ = old * kMultiplier + inc_;
    uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = static_cast<uint32_t>(old >> 59u);
    // The mask turns the shift by 32 at rot 0, which is undefined, into a shift by 0.
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int32_t Random::range(int32_t min, int32_t maxExclusive) {
    if (maxExclusive <= min)
        return min;
    uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - min);
    // Lemire's multiply-and-reject: unbiased, no division on the common path.
    uint64_t m = static_cast<uint64_t>(nextU32()) * span;
    uint32_t low = static_cast<uint32_t>(m);
    if (low < span) {
        // This is 2^32 mod span: for span 10 it is 6, so low parts 0 to 5 are redrawn.
        uint32_t threshold = (0u - span) % span;
        while (low < threshold) {
            m = static_cast<uint64_t>(nextU32()) * span;
            low = static_cast<uint32_t>(m);
        }
    }
    return static_cast<int32_t>(static_cast<int64_t>(min) + static_cast<int64_t>(m >> 32));
}

float Random::value() {
    return static_cast<float>(nextU32() >> 8) * kInv24;
}

float Random::range(float min, float max) {
    return min + (max - min) * value();
}

Random& Random::global() {
    static Random r;
    return r;
}

}  // namespace platform
