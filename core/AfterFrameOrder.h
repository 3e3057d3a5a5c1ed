#pragma once

namespace tobrin {

// Positions of the after-frame steps the game registers: the camera group moves first, then
// the input recorder records the frame, and the data manager's saves come last.
namespace AfterFrameOrder {
inline constexpr int kCameraGroup = 100;
inline constexpr int kInputRecorder = 200;
inline constexpr int kSaves = 1000;
}  // namespace AfterFrameOrder

}  // namespace tobrin
