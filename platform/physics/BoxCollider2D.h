#pragma once
#include "platform/physics/Collider2D.h"

namespace platform {

// A box collider: `size` wide and high around `offset`, turned with its object.
class BoxCollider2D final : public Collider2D {
public:
    PLATFORM_COMPONENT(BoxCollider2D, Collider2D)

    Shape shape() const override { return Shape::Box; }
    Vec2 size() const { return size_; }
    // Takes effect at once, for queries too; non-positive sizes are refused.
    void setSize(Vec2 size);

    void load(const nlohmann::json& data) override;
    static void registerType();

private:
    Vec2 size_{1, 1};
};

}  // namespace platform
