#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "economy/AchievementsManager.h"
#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/render/Animator.h"
#include "platform/render/ParticleSystem.h"

namespace tobrin {

// One row of the achievements menu: badge, title, description, progress bar and text, the
// reward and its claim button. Its parts are the objects below it named as the fields.
class AchievementContent : public platform::Component {
public:
    PLATFORM_COMPONENT(AchievementContent, platform::Component)

    platform::Ref<platform::GameObject> panel, icon, achName, achDesc, slider, progress;
    platform::Ref<platform::GameObject> goldReward, gemsReward, goldRewardImage, gemsRewardImage;
    platform::Ref<platform::GameObject> rewardButton, rewardImage, goldContainer, gemsContainer;
    platform::Ref<platform::Animator> buttonAnim;  // flags "Claimed", "Claimable"; trigger "Claim"
    platform::Ref<platform::ParticleSystem> starEffect;

    Achievement achievement;
    int32_t value = 0;  // the progress shown, at most the goal; -1 claimed
    bool claimed = false;
    bool claimable = false;
    int index = -1;
    bool lightColor = false;  // the row uses the light background

    // The backgrounds of unclaimed and claimed rows in both shades, and the tint of the badge
    // of an achievement in progress.
    platform::Color backgroundLight{0.23f, 0.27f, 0.36f, 1};
    platform::Color backgroundDark{0.17f, 0.20f, 0.27f, 1};
    platform::Color backgroundLightYou{0.30f, 0.42f, 0.28f, 1};
    platform::Color backgroundDarkYou{0.24f, 0.35f, 0.22f, 1};
    platform::Color lockedAchievementColor{0.35f, 0.35f, 0.35f, 1};

    static constexpr platform::Color kGrey{0.5f, 0.5f, 0.5f, 1};

    void awake() override;
    void load(const nlohmann::json& data) override;

    // Fills the row for achievement `tempIndex` with progress `tempValue` in shade `tempLight`.
    void ContentUpdate(const Achievement& tempAchievement, int32_t tempValue, bool tempLight,
                       int tempIndex);
    // The reward button: pays a complete achievement once, then shows the row as claimed.
    void ClaimButton();
    // Redraws the reward picture (hidden for two frames after a frame).
    platform::Routine ActivateImage();

    // "7 / 50"; empty for a goal below 2; a claimed row reads the goal.
    static std::string ProgressText(int32_t value, int32_t goal);
    static void registerType();

private:
    std::map<const void*, platform::Color> ownColours_;  // each part's authored colour
};

}  // namespace tobrin
