#include "services/DataManager.h"

#include "platform/SingleInstance.h"
#include "platform/Template.h"

namespace tobrin {

void DataManager::awake() {
    platform::claimInstance(instance, this, platform::InstancePolicy::KeepFirstDestroyLater);
}

void DataManager::load(const nlohmann::json& data) {
    Component::load(data);
    // The new-player template is authored with the scene, in the record's stored form.
    if (data.contains("defaultData"))
        defaultData.fromJson(records::Json(data["defaultData"]));
}

DataManager::Device DataManager::GetDevice() {
#if defined(_WIN32)
    return Device::Windows;
#else
    return Device::Android;
#endif
}

const char* DataManager::DeviceName(Device d) {
    switch (d) {
        case Device::Unknown:
            return "Unknown";
        case Device::Editor:
            return "Editor";
        case Device::Android:
            return "Android";
        case Device::IPhone:
            return "IPhone";
        case Device::Windows:
            return "Windows";
    }
    return "Unknown";
}

void DataManager::registerType() {
    platform::ComponentRegistry::add<DataManager>("DataManager");
}

}  // namespace tobrin
