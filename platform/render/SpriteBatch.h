#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/base/Math.h"

namespace platform {

// One corner of a textured quad, laid out as SDL's vertex is (position, colour, texture
// coordinate), so that a batch goes to the renderer as it stands.
struct BatchVertex {
    float x = 0, y = 0;
    uint8_t r = 255, g = 255, b = 255, a = 255;
    float u = 0, v = 0;
};

// Gathers consecutive quads that sample one texture and hands them over as one draw. A quad
// of another texture, or any other drawing (flush), ends the batch first, so the drawing
// order is kept exactly.
class QuadBatch {
public:
    using Submit = std::function<void(const void* texture, const std::vector<BatchVertex>& vertices,
                                      const std::vector<int>& indices)>;
    explicit QuadBatch(Submit submit) : submit_(std::move(submit)) {}

    // Corners in the picture's order: top-left, top-right, bottom-right, bottom-left; `uv` the
    // texture rectangle (u0, v0, u1, v1).
    void add(const void* texture, const Vec2 corners[4], const float uv[4], Color tint);
    void flush();
    size_t pendingQuads() const { return vertices_.size() / 4; }

private:
    Submit submit_;
    const void* texture_ = nullptr;
    std::vector<BatchVertex> vertices_;
    std::vector<int> indices_;
};

}  // namespace platform
