#pragma once
#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace tobrin {

// The parent of one coin pattern: counts its coins as the runner picks them up and pays
// the "PERFECT" bonus once he has taken them all.
class CoinContainer : public platform::Component {
public:
    PLATFORM_COMPONENT(CoinContainer, platform::Component)

    float soundVolume = 0.5f;
    std::string perfectSound;  // clip played with the bonus
    platform::Ref<platform::AudioSource> source;

    void load(const nlohmann::json& data) override;
    void awake() override;
    void start() override;
    // One of its coins was picked up.
    void CoinUpdate();

    int32_t CollectedCoins() const { return collectedCoins; }
    int32_t Count() const { return count; }

    static void registerType();

private:
    void countCoins();
    void Perfect();

    int32_t collectedCoins = 0;
    int32_t count = 0;
    bool counted_ = false;
};

}  // namespace tobrin
