#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace tobrin {

// The post-processing switch: its effect object `pp` is active exactly while the device
// setting `postProcessing` is on (and the drawers read the same switch). Applied when it
// starts and after every change of the option.
class PostProcessing_Manager : public platform::Component {
public:
    PLATFORM_COMPONENT(PostProcessing_Manager, platform::Component)

    static inline platform::Ref<PostProcessing_Manager> instance;

    std::string ppName = "Post Processing";  // the effect object, by name (under this one)
    platform::Ref<platform::GameObject> pp;

    void awake() override;
    void start() override { UpdatePP(); }
    void load(const nlohmann::json& data) override;

    // Applies the setting: to the manager's object when there is a manager, and to the
    // drawers' switch in every case.
    static void UpdatePP();
    static void registerType();
};

}  // namespace tobrin
