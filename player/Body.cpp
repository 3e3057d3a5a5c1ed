#include "player/Body.h"

#include "platform/core/Template.h"

namespace tobrin {

void Body::load(const nlohmann::json&) {}

void Body::registerType() {
    platform::ComponentRegistry::add<Body>("Body");
}

}  // namespace tobrin
