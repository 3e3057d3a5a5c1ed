#pragma once
#include <cstdint>

#include "platform/Component.h"
#include "platform/Object.h"

namespace tobrin {

// The content-bundle manager. For now only the device's quality class from its memory; the
// bundle loading policies arrive with the bundle manager itself.
class AssetBundle_Manager : public platform::Component {
public:
    PLATFORM_COMPONENT(AssetBundle_Manager, platform::Component)

    static inline platform::Ref<AssetBundle_Manager> instance;

    float calculationPercent = 0;         // margin on every memory threshold, in percent
    bool addPercent = true;               // raise the thresholds by the margin (else lower them)
    int64_t memoryOverrideMegabytes = 0;  // tests and tools: pretend the device has this much

    void awake() override;
    void load(const nlohmann::json& data) override;

    // Quality class 0..3 from the device kind and its memory.
    int32_t GetDeviceQuality() const;
    // The threshold `value` with the margin applied.
    float GetPercent(float value) const;

private:
    bool met(float threshold) const;
    int64_t memory() const;
};

}  // namespace tobrin
