/*
 * Turns a muscle value into its fixed display name for log text.
 */
#include "haptics/OWOMuscles.h"

namespace tobrin {

const char* OWOMuscleName(OWOMuscles muscle) {
    switch (muscle) {
        case OWOMuscles::Pectoral_R:
            return "Pectoral_R";
        case OWOMuscles::Pectoral_L:
            return "Pectoral_L";
        case OWOMuscles::Abdominal_R:
            return "Abdominal_R";
        case OWOMuscles::Abdominal_L:
            return "Abdominal_L";
        case OWOMuscles::Arm_R:
            return "Arm_R";
        case OWOMuscles::Arm_L:
            return "Arm_L";
        case OWOMuscles::Dorsal_R:
            return "Dorsal_R";
        case OWOMuscles::Dorsal_L:
            return "Dorsal_L";
        case OWOMuscles::Lumbar_R:
            return "Lumbar_R";
        case OWOMuscles::Lumbar_L:
            return "Lumbar_L";
    }
    // Reached by a number cast to the enum that matches none of its values. The switch has no
    // default label, which lets a compiler warn when a new muscle lacks its case.
    return "Unknown";
}

}  // namespace tobrin
