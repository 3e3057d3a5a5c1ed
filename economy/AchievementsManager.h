#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/io/Bundle.h"
#include "platform/render/Animator.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"
#include "tools/FrameTrace.h"

namespace tobrin {

class UserData;

// One entry of the authored list; its position in the list is its index everywhere (the
// record's progress, the pop-up queue, the menu rows).
struct Achievement {
    std::string achievementName;  // what IncrementAchievement names; its badge; its text keys
    int32_t completeValue = 1;    // the goal
    int32_t reward_Coins = 0;
    int32_t reward_Gems = 0;
    int32_t orderInMenu = 0;  // row of the achievements menu, 0 at the top
};

// The achievements: named counters that game events advance. A counter that reaches its goal
// is complete (announced by a pop-up, once), and its gold and gems can be claimed once; a
// claimed achievement's badge is an avatar. Progress lives in the game record's
// `achievements` list, one value per achievement: 0..goal counting, at or above the goal
// complete, -1 claimed.
class AchievementsManager : public platform::Component {
public:
    PLATFORM_COMPONENT(AchievementsManager, platform::Component)

    static inline platform::Ref<AchievementsManager> instance;

    static constexpr int32_t kClaimed = -1;
    static constexpr float kPopupSeconds = 3.5f;  // real time a pop-up stays
    // The coffin achievements are filled from the lifetime coffin kills at every scene start.
    static constexpr int kCoffinSurfingIndex = 35;
    static constexpr int kDiscoCoffinIndex = 36;
    static constexpr int kCoffinJoeIndex = 37;

    std::vector<Achievement> achievementsList;

    // The pop-up: its animation (state tagged "Hidden" while nothing shows, trigger "Show"),
    // its badge and its title. Found under this object by the names authored in
    // "popup", "popupImage" and "popupText".
    platform::Ref<platform::Animator> animator;
    platform::Ref<platform::UiImage> image;
    platform::Ref<platform::UiText> text;
    platform::Ref<platform::GameObject> popup;  // the pop-up's panel, shown while not hidden
    std::string achievementUnlock = "AchievementUnlock";  // sound of a pop-up
    std::deque<int> achievementAnimationList;             // indices waiting for their pop-up
    bool anim = false;                                    // a pop-up is showing
    int popupIndex = -1;                                  // the achievement the pop-up shows last

    // Where the badges' bundle is opened (set by the program; none: no badge pictures).
    platform::BundleStore* bundles = nullptr;
    // Set by the interface: the translation of a text key (none: keys read as themselves)
    // and the refresh of the main menu's marker when an achievement completes.
    static inline std::string (*translate)(const std::string& key) = nullptr;
    static inline void (*markerRefresh)() = nullptr;

    // Increments asked for since the program started, by name, counted or not (the run
    // reports read the difference over a run).
    std::map<std::string, int> incrementsAsked;

    void awake() override;
    void load(const nlohmann::json& data) override;
    // Starts the next queued pop-up when none shows.
    void update() override;
    // Shows the pop-up panel while its animation is not hidden.
    void lateUpdate() override;

    // Advances the counter named `achName` by one (nothing during the tutorial, for an unknown
    // name, or for a complete or claimed achievement); a completion is logged, queued for its
    // pop-up and lights the main menu's marker. Every counted step saves the game record.
    void IncrementAchievement(const std::string& achName);
    static void Increment(const std::string& name) {
        if (instance)
            instance->IncrementAchievement(name);
    }

    // Index of the first achievement named `name`, or -1.
    int IndexOf(const std::string& name) const;
    // The saved progress of achievement `index` (0 where the record holds none).
    int32_t Progress(int index) const;
    bool IsComplete(int index) const;  // reached its goal and not claimed
    bool IsClaimed(int index) const;
    // Some achievement is complete and waits to be claimed (the main menu's marker).
    bool AnyClaimable() const;
    // The badge of a claimed achievement is an avatar the player owns (never in iconList).
    bool BadgeUnlocked(const std::string& avatar) const;
    std::vector<std::string> UnlockedBadges() const;

    // Pays achievement `index` once: its progress becomes -1 before the gold and gems are
    // given (flying from `startSpawn`) and saved. False when it is not complete or already
    // claimed; then nothing changes.
    bool Claim(int index, platform::GameObject* startSpawn = nullptr);

    // Brings a record's progress to the list: a short list is padded with zeros, a value
    // below -1 reads as 0 and one above the goal as the goal (both logged). Entries past the
    // list are kept. Returns whether anything changed.
    bool RepairProgress(UserData& record) const;

    // At each start of the game scene: the coffin achievements catch up with the lifetime
    // coffin kills of a record that never counted them.
    void BackFillCoffinAchievements();

    // Routine: one pop-up, for achievement `index`.
    platform::Routine LoadAchievement(int index);
    // The translated title of `achievement` (and its description when `description` is
    // given); a number in its name is lifted out of the key ("Hat Lv3" reads "Hat Lv#").
    void FixName(const Achievement& achievement, platform::UiText* achName,
                 platform::UiText* achDesc) const;
    static std::string Title(const Achievement& achievement);
    static std::string Initials(const std::string& name);  // "Coffin Joe": "CJ"
    static std::string Description(const Achievement& achievement);

    // A gain of gold and gems, shown flying from `startSpawn` to the totals; saved when `save`.
    void Call_AddCurrencyAnim(int32_t gold, int32_t gems, platform::GameObject* startSpawn,
                              bool save);

    static void registerType();

private:
    std::vector<int32_t>* progressList() const;
    std::string popupPath_ = "Popup/Panel";
    std::string imagePath_ = "Popup/Panel/Badge";
    std::string textPath_ = "Popup/Panel/Title";
};

}  // namespace tobrin
