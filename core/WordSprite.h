#pragma once
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace tobrin {

// A comic word shown at an impact ("BOING", "WHACK", "CRASH", "BOOM", "POW", "PERFECT",
// "CHOMP"): it pops in, drifts up and fades, then removes itself. The words are templates of
// the "game" bundle.
class WordSprite : public platform::Component {
public:
    PLATFORM_COMPONENT(WordSprite, platform::Component)

    float lifetime = 0.8f;  // seconds of real time on screen
    float rise = 1.2f;      // world units per second upwards
    float pop = 1.4f;       // scale at its first frame, settling to 1

    // Creates the word `name` unrotated at `at` (world), under `parent` when given. Returns
    // nullptr (and logs once per word) when the "game" bundle has no such template.
    static platform::GameObject* Show(const std::string& name, platform::Vec3 at,
                                      platform::GameObject* parent = nullptr);
    // The point 2 units towards the camera from `at`, where impact words stand.
    static platform::Vec3 TowardCamera(platform::Vec3 at, float units = 2) {
        return {at.x, at.y, at.z - units};
    }

    void load(const nlohmann::json& data) override;
    void start() override;
    void update() override;
    static void registerType();

private:
    float age_ = 0;
    platform::Vec3 baseScale_{1, 1, 1};
};

}  // namespace tobrin
