/*
 * Collects quads as vertices and indices until the texture changes or flush is called, then
 * submits them together.
 */
#include "platform/render/SpriteBatch.h"

#include <algorithm>

namespace platform {
namespace {
uint8_t channel(float v) {
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}
}  // namespace

void QuadBatch::add(const void* texture, const Vec2 corners[4], const float uv[4], Color tint) {
    // Must come before `texture_` changes, since flush submits the pending quads with the old one.
    if (texture != texture_)
        flush();
    texture_ = texture;
    const uint8_t r = channel(tint.r), g = channel(tint.g), b = channel(tint.b),
                  a = channel(tint.a);
    const float us[4] = {uv[0], uv[2], uv[2], uv[0]};
    const float vs[4] = {uv[1], uv[1], uv[3], uv[3]};
    // Indices count from the batch's start: the second quad has base 4 and the triangles 4, 5, 6
    // and 4, 6, 7.
    const int base = static_cast<int>(vertices_.size());
    for (int i = 0; i < 4; ++i)
        vertices_.push_back({corners[i].x, corners[i].y, r, g, b, a, us[i], vs[i]});
    indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void QuadBatch::flush() {
    if (!vertices_.empty() && submit_)
        submit_(texture_, vertices_, indices_);
    vertices_.clear();
    indices_.clear();
    texture_ = nullptr;
}

}  // namespace platform
