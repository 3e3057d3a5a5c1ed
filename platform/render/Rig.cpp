#include "platform/render/Rig.h"

#include "platform/core/Fields.h"
#include "platform/core/Template.h"

namespace platform {

void Rig::load(const nlohmann::json& data) {
    Fields f(data);
    f.get("poses", poses);
}

void Rig::registerType() {
    ComponentRegistry::add<Rig>("Rig");
}

}  // namespace platform
