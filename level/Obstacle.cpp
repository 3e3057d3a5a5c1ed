#include "level/Obstacle.h"

#include "platform/Template.h"

namespace tobrin {

void Obstacle::registerType() {
    platform::ComponentRegistry::add<Obstacle>("Obstacle");
}

}  // namespace tobrin
