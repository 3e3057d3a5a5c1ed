#include "platform/physics/BoxCollider2D.h"

#include <cmath>

#include "platform/base/Log.h"
#include "platform/core/GameObject.h"
#include "platform/core/Template.h"

namespace platform {

void BoxCollider2D::setSize(Vec2 size) {
    if (!(size.x > 0 && size.y > 0 && std::isfinite(size.x) && std::isfinite(size.y))) {
        Log::warning("box collider on " + (gameObject() ? gameObject()->name() : std::string("?")) +
                     ": size must be positive");
        return;
    }
    if (size_ == size)
        return;
    size_ = size;
    shapeChanged();
}

void BoxCollider2D::load(const nlohmann::json& data) {
    Collider2D::load(data);
    const Vec3 s = Templates::readVec3(data.value("size", nlohmann::json()), {size_.x, size_.y, 0});
    setSize({s.x, s.y});
}

void BoxCollider2D::registerType() {
    ComponentRegistry::add<BoxCollider2D>("BoxCollider2D");
}

}  // namespace platform
