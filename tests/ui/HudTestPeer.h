#pragma once
#include <string>
#include <utility>

#include "ui/HUD_Manager.h"

namespace tobrin {

// Sets up a HUD value that no operation writes (a marker a test watches being kept or replaced).
struct HUD_ManagerTestPeer {
    static void SetDistanceText(HUD_Manager& h, std::string text) {
        h.distanceText = std::move(text);
    }
};

}  // namespace tobrin
