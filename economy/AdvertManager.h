#pragma once
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/SingleInstance.h"

namespace tobrin {

// Advertising. For now only the flag the run clears at its start; the providers arrive later.
class AdvertManager : public platform::Component {
public:
    PLATFORM_COMPONENT(AdvertManager, platform::Component)

    static inline platform::Ref<AdvertManager> instance;

    enum class RewardType { None, Gems, Revive };

    bool watchVideoComplete = false;
    bool videoRevivalEnabled = true;
    bool adsEnabled = true;
    bool watchingVideo = false;
    int32_t dailyVideoGemsReward = 5;  // gems paid by the store's video
    RewardType currentReward = RewardType::None;
    float sceneRestartInterstitialChance = 30;  // percent
    int interstitialsAsked = 0;
    int interstitialsShown = 0;

    // No advertising provider yet: no rewarded video is ever loaded.
    bool RewardedVideoLoaded() const { return false; }
    void Show_Interstitial() { ++interstitialsShown; }
    void ShowRewardedVideo(RewardType reward) { currentReward = reward; }

    void awake() override {
        platform::claimInstance(instance, this, platform::InstancePolicy::KeepFirstDestroyLater);
    }
};

}  // namespace tobrin
