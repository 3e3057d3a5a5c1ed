#pragma once
#include "platform/core/Component.h"
#include "platform/core/Layers.h"
#include "platform/core/Object.h"

namespace tobrin {

// A soft shadow on the ground under a character ("Shadow" of the "scene" bundle), smaller the
// higher he is. Drawn only: where no picture is drawn it switches itself off and makes none.
// Template fields: "shadowLayers" (what the shadow lies on), "offset", "maxDistance".
class Char_Shadow : public platform::Component {
public:
    PLATFORM_COMPONENT(Char_Shadow, platform::Component)

    platform::Ref<platform::GameObject> shadow;
    platform::LayerMask shadowLayers;
    float offset = 0.02f;
    float maxDistance = 1;

    platform::GameObject* GetShadow() const { return shadow.get(); }
    // The shadow's size at `height` above the ground: full (1.2) up to `maxDistance`, then
    // shrinking in proportion.
    static float ShadowScale(float maxDistance, float height);
    // Follows the ground under the character (done after every frame step).
    void Place();

    void awake() override;
    void lateUpdate() override;
    void load(const nlohmann::json& data) override;
    static void registerType();

    static constexpr float kFullScale = 1.2f;
    static constexpr float kRayStart = 1, kRayLength = 50;
    static constexpr float kDepth = 0.05f;  // behind the character's farthest part
};

}  // namespace tobrin
