#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Math.h"

namespace platform {

// A picture of the screen: RGBA bytes, rows from the top, written to and read from PNG files.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    // The pixel at (x, y) counted from the top-left corner, or transparent black outside.
    Color pixel(int x, int y) const;
    bool writePng(const std::string& path) const;
    static std::optional<Screenshot> readPng(const std::string& path);
    // The pixels of a decoded SDL surface (an SDL_Surface*, which this frees); nothing when
    // it is null or cannot be converted.
    static std::optional<Screenshot> fromSurface(void* surface);
};

}  // namespace platform
