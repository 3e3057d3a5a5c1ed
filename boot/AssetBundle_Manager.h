#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/io/Bundle.h"

namespace platform {
class GameObject;
class UiImage;
class UiText;
}  // namespace platform

namespace tobrin {

// The content-bundle manager: loads bundles by name, hands out their assets, unloads them,
// and decides at start-up how much stays in memory from the device's memory: everything at
// once, zones kept once loaded, or zones loaded and unloaded as they are played.
class AssetBundle_Manager : public platform::Component {
public:
    PLATFORM_COMPONENT(AssetBundle_Manager, platform::Component)

    static inline platform::Ref<AssetBundle_Manager> instance;

    enum class BundleLoadLevel : int32_t { None = 0, Zones = 1, All = 2 };

    // Set by the windowed game: the level follows the device's kind and memory. Left clear
    // (tests, headless, sim, verify: runs that must replay alike on every machine) the level
    // stays as authored and start-up ends within the manager's first frame, so no later frame
    // moves.
    static inline bool chooseLevelAtBoot = false;
    // The development scene "Bundle" is open: loads and unloads are always allowed.
    static inline bool bundleSceneOpen = false;

    platform::BundleStore* store = nullptr;  // where bundles are opened (set by the program)
    std::vector<std::string> assetBundles;   // loaded at start-up when the level is All
    BundleLoadLevel bundleLoadLevel = BundleLoadLevel::All;
    bool canUnloadAssetBundle = true;
    bool canLoadAssetBundle = true;
    bool keepAllGameZonesLoaded = false;
    bool assetBundleManagerAwakeEnded = false;

    float calculationPercent = 0;         // margin on every memory threshold, in percent
    bool addPercent = true;               // raise the thresholds by the margin (else lower them)
    int64_t memoryOverrideMegabytes = 0;  // tests and tools: pretend the device has this much

    // Shown while every bundle loads at start-up (may be unset).
    platform::Ref<platform::GameObject> loadingAllBundles;
    // The development list of loaded bundles: one row of this template per bundle.
    platform::TemplateAsset* blockHistorialPrefab = nullptr;
    platform::Ref<platform::GameObject> blockHistorialContainer;

    void awake() override;
    void start() override;
    void load(const nlohmann::json& data) override;

    // Loads a bundle by name (any case) unless it is loaded already or loading is not allowed.
    platform::Routine LoadExampleBundle(std::string labelName);
    platform::Bundle* GetBundle(const std::string& labelName) const;
    void UnloadAssetBundle(const std::string& labelName);
    // Unloads the loaded bundles one a frame while unloading is allowed.
    platform::Routine UnloadAll();
    // Rebuilds the development list when it is shown.
    void UpdateBundles();
    // The asset of that name and type from a loaded bundle, or nullptr.
    platform::TemplateAsset* Load_GameObject_FromBundle(const std::string& name,
                                                        const std::string& bundle) const;
    platform::SpriteAsset* Load_Sprite_FromBundle(const std::string& name,
                                                  const std::string& bundle) const;
    // Gives `image` the picture of its sprite name from "general" when it has none; true when
    // it shows a picture.
    bool PictureFromGeneral(platform::UiImage* image) const;
    // Loading and unloading are allowed now.
    bool LoadAllowed() const;
    bool UnloadAllowed() const;

    // Quality class 0..3 from the device kind and its memory.
    int32_t GetDeviceQuality() const;
    // The threshold `value` with the margin applied.
    float GetPercent(float value) const;
    // The level the device's kind and memory call for.
    BundleLoadLevel ChooseLoadLevel() const;
    // Shows `textValue` in `text` for 1.5 s of game time, then empties it.
    platform::Routine TextMessage(platform::UiText* text, std::string textValue);

    // Start-up: "general", then the level and its loads, then the quality setting.
    platform::Routine LoadStartBundles();
    platform::Routine LoadAllBundlesAtStart();

private:
    bool met(float threshold) const;
    int64_t memory() const;
    void applyLevel(BundleLoadLevel level);
    void limitQuality();
    void loadingBar(float value, const std::string& caption) const;
    void showLoading(bool shown) const;
};

}  // namespace tobrin
