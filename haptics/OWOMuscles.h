#pragma once
#include <cstdint>

namespace tobrin {

// The muscles of the haptic vest; the number is what goes on the wire.
enum class OWOMuscles : int32_t {
    Pectoral_R = 0,
    Pectoral_L = 1,
    Abdominal_R = 2,
    Abdominal_L = 3,
    Arm_R = 4,
    Arm_L = 5,
    Dorsal_R = 6,
    Dorsal_L = 7,
    Lumbar_R = 8,
    Lumbar_L = 9,
};

// The muscle's name as the vest's log lines show it ("Lumbar_L"); "Unknown" out of range.
const char* OWOMuscleName(OWOMuscles muscle);

}  // namespace tobrin
