#pragma once
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"

namespace tobrin {

// A group of decoration variants of a block: by chance one of them is shown, drawn from the
// "Random Obj Chance" and "Random Obj" streams when the block is made.
class RandomizeActiveObj : public platform::Component {
public:
    PLATFORM_COMPONENT(RandomizeActiveObj, platform::Component)

    std::vector<platform::Ref<platform::GameObject>> objects;
    float randomizeChance = 50;  // percent
    bool decal = false;          // shown only above the lowest quality

    void load(const nlohmann::json& data) override;
    void awake() override;
    // The variant shown, or -1.
    int Shown() const { return shown; }
    static void registerType();

private:
    nlohmann::json pending_;
    int shown = -1;
};

}  // namespace tobrin
