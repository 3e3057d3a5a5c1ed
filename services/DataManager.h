#pragma once
#include "platform/Component.h"
#include "platform/Object.h"
#include "services/DailyRewardData.h"
#include "services/LocalData.h"
#include "services/SocialData.h"
#include "services/UserData.h"

namespace tobrin {

// Keeps the live player records for the whole program: the template of a new player, this
// device's settings, and the signed-in player's game, social and daily reward records.
class DataManager : public platform::Component {
public:
    PLATFORM_COMPONENT(DataManager, platform::Component)

    enum class Device : int32_t { Unknown = 0, Editor = 1, Android = 2, IPhone = 3, Windows = 4 };

    static inline platform::Ref<DataManager> instance;

    UserData defaultData;
    LocalData localData;
    UserData firebaseGameData;
    SocialData firebaseSocialData;
    DailyRewardData firebaseDailyRewardData;

    void awake() override;
    void load(const nlohmann::json& data) override;

    static Device GetDevice();
    static const char* DeviceName(Device d);
    static void registerType();
};

}  // namespace tobrin
