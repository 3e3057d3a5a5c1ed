#pragma once
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/GameObject.h"
#include "platform/render/Animator.h"
#include "platform/render/Renderer.h"

namespace tobrin {

// One zombie figure of the horde: its looks, and whether it walks on the ground and leaps
// when the ground vanishes under it.
class HordeZombie {
public:
    std::string nameTag;
    platform::Ref<platform::Animator> anim;
    bool randomize = false;  // takes a random look
    bool grounded = false;   // walks on the ground and checks for it
    float offset = 0;        // horizontal offset of its ground probe
    bool isGrounded = false;
    std::vector<platform::Ref<platform::Renderer>> body;  // one renderer per look
    platform::Ref<platform::GameObject> figure;

    // Shows look `temp` and hides the others.
    void Randomize(int32_t temp);
    // Probes for ground below; a figure that loses it leaps ("Jump1" or "Jump2").
    void Detect();
    // Detect for every grounded figure of the horde, in order, with one search of the world.
    static void DetectAll(std::vector<HordeZombie>& zombies);
    // Reads the record from the horde's template, finding its objects under `horde`.
    void load(const nlohmann::json& data, platform::GameObject* horde);

    static constexpr float kProbeLength = 10.0f;
    static constexpr float kProbeLift = 0.25f;

private:
    // Where its ground probe starts, or false without a figure.
    bool ProbeOrigin(platform::Vec2& origin) const;
    // Takes the probe's answer: landing, or leaping when the ground is gone.
    void Settle(bool hit);
};

}  // namespace tobrin
