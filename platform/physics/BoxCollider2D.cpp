/*
 * Keeps a box collider's size valid and passes each change on to the physics world through
 * shapeChanged().
 */
#include "platform/physics/BoxCollider2D.h"

#include <cmath>

#include "platform/base/Log.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/Template.h"

namespace platform {

void BoxCollider2D::setSize(Vec2 size) {
    // Written as a negated test so that NaN, which fails every comparison, is refused too.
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
    Fields f(data);
    // Starts from the current size, so data without "size" changes nothing.
    Vec2 s = size_;
    f.getVec2("size", s);
    setSize(s);
}

void BoxCollider2D::registerType() {
    ComponentRegistry::add<BoxCollider2D>("BoxCollider2D");
}

}  // namespace platform
