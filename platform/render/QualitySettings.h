#pragma once

namespace platform {

// The graphics quality the player chose (0 lowest to 3 highest) and the post-processing
// switch, for drawers and effects to read.
class QualitySettings {
public:
    static constexpr int kLevelCount = 4;

    static int level();
    // Out-of-range levels are clamped to 0-3 with a warning.
    static void setLevel(int level);
    // How many pixels an SVG picture gets per pixel it covers on screen: the lower levels draw
    // coarser pictures, stretched, to save texture memory.
    static float spriteScale();
    static bool postProcessing();
    static void setPostProcessing(bool on);
    // Highest level with post-processing on.
    static void reset();
};

}  // namespace platform
