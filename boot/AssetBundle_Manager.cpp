#include "boot/AssetBundle_Manager.h"

#include <nlohmann/json.hpp>

#include "platform/core/Fields.h"
#include "platform/core/SingleInstance.h"
#include "platform/system/SystemInfo.h"
#include "services/DataManager.h"

namespace tobrin {

void AssetBundle_Manager::awake() {
    platform::claimInstance(instance, this, platform::InstancePolicy::Overwrite);
}

void AssetBundle_Manager::load(const nlohmann::json& data) {
    Component::load(data);
    platform::Fields f(data);
    f.get("calculationPercent", calculationPercent);
    f.get("addPercent", addPercent);
}

float AssetBundle_Manager::GetPercent(float value) const {
    const float margin = value * calculationPercent / 100.0f;
    return addPercent ? value + margin : value - margin;
}

int64_t AssetBundle_Manager::memory() const {
    return memoryOverrideMegabytes > 0 ? memoryOverrideMegabytes
                                       : platform::SystemInfo::memoryMegabytes();
}

bool AssetBundle_Manager::met(float threshold) const {
    return GetPercent(threshold) <= static_cast<float>(memory());
}

platform::Routine AssetBundle_Manager::LoadExampleBundle(std::string labelName) {
    if (!store || !canLoadAssetBundle || GetBundle(labelName))
        co_return;
    auto request = store->openAsync(labelName);
    co_await platform::wait::until([&request] { return request->isDone(); });
}

platform::Bundle* AssetBundle_Manager::GetBundle(const std::string& labelName) const {
    return store ? store->get(labelName) : nullptr;
}

void AssetBundle_Manager::UnloadAssetBundle(const std::string& labelName) {
    if (store && canUnloadAssetBundle)
        store->unload(labelName);
}

platform::TemplateAsset* AssetBundle_Manager::Load_GameObject_FromBundle(
    const std::string& name, const std::string& bundle) const {
    platform::Bundle* b = GetBundle(bundle);
    return b ? b->load<platform::TemplateAsset>(name) : nullptr;
}

int32_t AssetBundle_Manager::GetDeviceQuality() const {
    switch (DataManager::GetDevice()) {
        case DataManager::Device::Android:
            return met(3000) ? 3 : met(2000) ? 2 : met(1350) ? 1 : 0;
        case DataManager::Device::IPhone:
            return met(2000) ? 3 : met(1500) ? 2 : met(1000) ? 1 : 0;
        case DataManager::Device::Editor:
        case DataManager::Device::Windows:
            return 3;
        case DataManager::Device::Unknown:
            return 0;
    }
    return 0;
}

}  // namespace tobrin
