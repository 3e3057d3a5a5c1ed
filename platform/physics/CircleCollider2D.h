#pragma once
#include "platform/physics/Collider2D.h"

namespace platform {

// A circle collider of `radius` around `offset` (scaled by the larger of the object's scales).
class CircleCollider2D final : public Collider2D {
public:
    PLATFORM_COMPONENT(CircleCollider2D, Collider2D)

    Shape shape() const override { return Shape::Circle; }
    float radius() const { return radius_; }
    // Takes effect at once, for queries too; a non-positive radius is refused.
    void setRadius(float radius);

    void load(const nlohmann::json& data) override;
    static void registerType();

private:
    float radius_ = 0.5f;
};

}  // namespace platform
