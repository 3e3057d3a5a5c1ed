#pragma once
#include <cstdint>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/io/Bundle.h"

namespace tobrin {

// The content-bundle manager. For now: the device's quality class from its memory, and
// loading, handing out and unloading bundles by name; the memory policies chosen at boot
// arrive with the bundle manager itself.
class AssetBundle_Manager : public platform::Component {
public:
    PLATFORM_COMPONENT(AssetBundle_Manager, platform::Component)

    static inline platform::Ref<AssetBundle_Manager> instance;

    enum class BundleLoadLevel : int32_t { None = 0, Zones = 1, All = 2 };

    platform::BundleStore* store = nullptr;  // where bundles are opened (set by the program)
    BundleLoadLevel bundleLoadLevel = BundleLoadLevel::All;
    bool canUnloadAssetBundle = true;
    bool canLoadAssetBundle = true;
    bool keepAllGameZonesLoaded = false;

    float calculationPercent = 0;         // margin on every memory threshold, in percent
    bool addPercent = true;               // raise the thresholds by the margin (else lower them)
    int64_t memoryOverrideMegabytes = 0;  // tests and tools: pretend the device has this much

    void awake() override;
    void load(const nlohmann::json& data) override;

    // Loads a bundle by name (any case) unless it is loaded already.
    platform::Routine LoadExampleBundle(std::string labelName);
    platform::Bundle* GetBundle(const std::string& labelName) const;
    void UnloadAssetBundle(const std::string& labelName);
    // The template of that name from a loaded bundle, or nullptr.
    platform::TemplateAsset* Load_GameObject_FromBundle(const std::string& name,
                                                        const std::string& bundle) const;

    // Quality class 0..3 from the device kind and its memory.
    int32_t GetDeviceQuality() const;
    // The threshold `value` with the margin applied.
    float GetPercent(float value) const;

private:
    bool met(float threshold) const;
    int64_t memory() const;
};

}  // namespace tobrin
