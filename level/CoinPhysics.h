#pragma once
#include <nlohmann/json_fwd.hpp>

#include "level/Coin.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/physics/Rigidbody2D.h"

namespace tobrin {

// A coin thrown with a rigid body: it bounces on the ground at half its speed and, once it
// lies still, stops and vanishes a while later.
class CoinPhysics : public platform::Component {
public:
    PLATFORM_COMPONENT(CoinPhysics, platform::Component)

    platform::Ref<platform::Rigidbody2D> rb;  // its own when not set
    platform::Ref<Coin> coin;                 // its own when not set

    void awake() override;
    void fixedUpdate() override;

    // The coin met the ground: it bounces, or lands when it barely moves.
    void GroundContact();
    bool Landed() const { return landed_; }

    static void registerType();

    static constexpr float kRestSpeed = 0.1f;    // vertical speed under which it lands
    static constexpr float kBounce = -0.5f;      // vertical velocity kept by a bounce
    static constexpr float kVanishSeconds = 10;  // game time from landing to removal
    static bool IsGround(int layer);

private:
    platform::Rigidbody2D* body();
    void Land();
    platform::Routine Vanish();

    int groundContacts_ = 0;
    bool bouncedInside_ = false;  // bounced and not yet clear of the ground
    bool landed_ = false;
};

}  // namespace tobrin
