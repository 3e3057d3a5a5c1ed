#pragma once
#include "platform/Component.h"

namespace tobrin {

// An obstacle of a block. For now it only counts the impacts it takes; its reactions arrive
// with the obstacles and hazards.
class Obstacle : public platform::Component {
public:
    PLATFORM_COMPONENT(Obstacle, platform::Component)

    int impacts = 0;

    void Impact() { ++impacts; }
    static void registerType();
};

}  // namespace tobrin
