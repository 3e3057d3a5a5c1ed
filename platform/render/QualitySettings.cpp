/*
 * Holds the process-wide quality level and post-processing switch, which start at the highest
 * level and on.
 */
#include "platform/render/QualitySettings.h"

#include <string>

#include "platform/base/Log.h"

namespace platform {
namespace {
constexpr int kDefaultLevel = QualitySettings::kLevelCount - 1;
int g_level = kDefaultLevel;
bool g_postProcessing = true;
}  // namespace

int QualitySettings::level() {
    return g_level;
}

void QualitySettings::setLevel(int level) {
    if (level < 0 || level >= kLevelCount) {
        Log::warning("quality level out of range 0-3: " + std::to_string(level));
        // Clamping here keeps g_level a valid index for spriteScale, which does no check of its
        // own.
        level = level < 0 ? 0 : kLevelCount - 1;
    }
    g_level = level;
}

float QualitySettings::spriteScale() {
    // Indexed by level: a picture covering 100 pixels gets 50 at level 0 and 75 at level 1.
    constexpr float kScales[kLevelCount] = {0.5f, 0.75f, 1.0f, 1.0f};
    return kScales[g_level];
}

bool QualitySettings::postProcessing() {
    return g_postProcessing;
}
void QualitySettings::setPostProcessing(bool on) {
    g_postProcessing = on;
}

void QualitySettings::reset() {
    g_level = kDefaultLevel;
    g_postProcessing = true;
}

}  // namespace platform
