#pragma once
#include <cstdint>

#include "haptics/OWOMuscles.h"

namespace tobrin {

// One sensation of the haptic vest: the companion application's sensation number and the
// muscle it plays on.
struct VestSensation {
    int32_t sensation;
    OWOMuscles muscle;
};

// Every sensation the game plays, by the event that plays it. Send with OWOTCPClient::send.
namespace vest {

// The runner enters the dead zone below the level during a run, without revive protection.
inline constexpr VestSensation kFall{11, OWOMuscles::Pectoral_R};
// The horde catches the runner from above (the horde's jump animation starts).
inline constexpr VestSensation kHordeCatch{8, OWOMuscles::Arm_R};
// The runner is slowed down by a hit (PlayerController.SlowDown).
inline constexpr VestSensation kSlowDown{22, OWOMuscles::Dorsal_R};
// The rising phase of a jump ends (PlayerController.JumpControl).
inline constexpr VestSensation kJumpRiseEnd{15, OWOMuscles::Abdominal_R};
// The runner gets an upward impulse (PlayerController.Impulse).
inline constexpr VestSensation kImpulse{15, OWOMuscles::Abdominal_R};
// A push starts (PlayerController.StartPush).
inline constexpr VestSensation kPushStart{14, OWOMuscles::Pectoral_R};
// The runner smashes an obstacle while a destroyer power-up is active.
inline constexpr VestSensation kObstacleSmash{22, OWOMuscles::Lumbar_L};
// The test control's sensation (OWOTCPClient.SendTestSensation).
inline constexpr VestSensation kTest{1, OWOMuscles::Pectoral_R};

}  // namespace vest
}  // namespace tobrin
