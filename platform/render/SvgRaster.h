#pragma once
#include <optional>
#include <string_view>

#include "platform/render/Screenshot.h"

namespace platform {

// Rasterises an SVG document (the subset SDL_image reads: paths and basic shapes, fills and
// strokes, linear and radial gradients, transforms; no text, filters or clip paths) into RGBA
// pixels. `width` and `height` in pixels: both given, the picture is stretched to exactly that
// size; 0 for one of them keeps the document's aspect, 0 for both keeps its own size. Nothing
// when it cannot be read.
std::optional<Screenshot> rasteriseSvg(std::string_view svg, int width = 0, int height = 0);

}  // namespace platform
