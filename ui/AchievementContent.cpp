#include "ui/AchievementContent.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "audio/SoundManager.h"
#include "platform/core/Fields.h"
#include "platform/core/Template.h"
#include "platform/render/DisplayList.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiText.h"

namespace tobrin {
using namespace platform;

namespace {

constexpr Color kWhite{1, 1, 1, 1};

void setActive(GameObject* g, bool on) {
    if (g && g->activeSelf() != on)
        g->setActive(on);
}

void setColour(GameObject* g, Color c) {
    if (UiGraphic* graphic = g ? g->getComponent<UiGraphic>() : nullptr)
        graphic->color = c;
}

Color times(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

void setText(GameObject* g, const std::string& text) {
    if (UiText* t = g ? g->getComponent<UiText>() : nullptr)
        t->text = text;
}

// The bar's fill: the child "Fill" stretched over that share of the bar.
void setBar(GameObject* bar, float share, Color c) {
    GameObject* fill = bar ? bar->findChild("Fill") : nullptr;
    if (!fill)
        return;
    if (UiRect* r = fill->getComponent<UiRect>()) {
        r->anchorMin = {0, 0};
        r->anchorMax = {std::clamp(share, 0.0f, 1.0f), 1};
    }
    setColour(fill, c);
}

}  // namespace

void AchievementContent::registerType() {
    ComponentRegistry::add<AchievementContent>("AchievementContent");
}

void AchievementContent::load(const nlohmann::json& data) {
    Component::load(data);
    Fields f(data);
    f.getColor("backgroundLight", backgroundLight);
    f.getColor("backgroundDark", backgroundDark);
    f.getColor("backgroundLightYou", backgroundLightYou);
    f.getColor("backgroundDarkYou", backgroundDarkYou);
    f.getColor("lockedAchievementColor", lockedAchievementColor);
}

void AchievementContent::awake() {
    GameObject* self = gameObject();
    auto find = [self](const char* name) { return Ui::findObject(self, name); };
    GameObject* background = find("panel");
    panel = background ? background : self;
    icon = find("icon");
    achName = find("achName");
    achDesc = find("achDesc");
    slider = find("slider");
    progress = find("progress");
    goldReward = find("goldReward");
    gemsReward = find("gemsReward");
    goldRewardImage = find("goldRewardImage");
    gemsRewardImage = find("gemsRewardImage");
    rewardButton = find("rewardButton");
    rewardImage = find("rewardImage");
    goldContainer = find("goldContainer");
    gemsContainer = find("gemsContainer");
    if (GameObject* b = rewardButton.get()) {
        buttonAnim = b->getComponent<Animator>();
        if (UiButton* button = b->getComponent<UiButton>())
            button->onClick([this] { ClaimButton(); });
    }
    if (GameObject* s = find("starEffect"))
        starEffect = s->getComponent<ParticleSystem>();
}

std::string AchievementContent::ProgressText(int32_t value, int32_t goal) {
    if (goal < 2)
        return {};
    return std::to_string(value < 0 ? goal : value) + " / " + std::to_string(goal);
}

void AchievementContent::ContentUpdate(const Achievement& tempAchievement, int32_t tempValue,
                                       bool tempLight, int tempIndex) {
    achievement = tempAchievement;
    index = tempIndex;
    lightColor = tempLight;
    const int32_t goal = achievement.completeValue;
    value = std::min(tempValue, goal);

    AchievementsManager* manager = AchievementsManager::instance.get();
    if (manager)
        manager->FixName(achievement, achName ? achName->getComponent<UiText>() : nullptr,
                         achDesc ? achDesc->getComponent<UiText>() : nullptr);
    else {
        setText(achName.get(), AchievementsManager::Title(achievement));
        setText(achDesc.get(), AchievementsManager::Description(achievement));
    }
    UiImage* badge = icon ? icon->getComponent<UiImage>() : nullptr;
    if (badge) {
        badge->setSprite(DisplayList::resolveSprite(achievement.achievementName));
        badge->spriteName = achievement.achievementName;
        badge->color = kWhite;
    }
    UiButton* button = rewardButton ? rewardButton->getComponent<UiButton>() : nullptr;
    GameObject* texts[] = {achName.get(),        achDesc.get(),    progress.get(),
                           goldReward.get(),     gemsReward.get(), goldRewardImage.get(),
                           gemsRewardImage.get()};
    // White shows a part in its own colour; grey darkens it.
    auto colourAll = [&](Color c) {
        for (GameObject* g : texts)
            if (UiGraphic* graphic = g ? g->getComponent<UiGraphic>() : nullptr) {
                auto own = ownColours_.try_emplace(graphic, graphic->color).first->second;
                graphic->color = times(own, c);
            }
    };

    claimable = false;
    if (value < 0) {
        colourAll(kWhite);
        if (button) {
            button->normalColor = button->pressedColor = button->disabledColor = kWhite;
            // A claimed row's button does nothing any more.
            button->clearHandlers();
            button->interactable = false;
            GameObject::destroy(button);
        }
        startRoutine(ActivateImage());
        setBar(slider.get(), 1, kWhite);
        setColour(panel.get(), lightColor ? backgroundLightYou : backgroundDarkYou);
        setActive(goldContainer.get(), false);
        setActive(gemsContainer.get(), false);
        claimed = true;
    } else if (value < goal) {
        colourAll(kGrey);
        setBar(slider.get(), static_cast<float>(value) / goal, kGrey);
        if (button)
            button->interactable = false;
        setColour(panel.get(), lightColor ? backgroundLight : backgroundDark);
        if (badge)
            badge->color = lockedAchievementColor;
    } else {
        colourAll(kWhite);
        setBar(slider.get(), 1, kWhite);
        if (button)
            button->interactable = true;
        setColour(panel.get(), lightColor ? backgroundLight : backgroundDark);
        claimable = true;
    }
    if (Animator* a = buttonAnim.get()) {
        a->setBool("Claimed", value < 0);
        a->setBool("Claimable", claimable);
    }
    setText(goldReward.get(), std::to_string(achievement.reward_Coins));
    setText(gemsReward.get(), std::to_string(achievement.reward_Gems));
    setText(progress.get(), ProgressText(value, goal));
    if (value >= 0) {
        setActive(goldContainer.get(), achievement.reward_Coins != 0);
        setActive(gemsContainer.get(), achievement.reward_Gems != 0);
    }
}

void AchievementContent::ClaimButton() {
    if (claimed)
        return;
    AchievementsManager* manager = AchievementsManager::instance.get();
    if (!manager || !manager->Claim(index, rewardButton.get()))
        return;
    claimed = true;
    if (Animator* a = buttonAnim.get())
        a->setTrigger("Claim");
    if (SoundManager* s = SoundManager::instance.get())
        s->PlaySound("HudButtonPress", 1, 0);
    ContentUpdate(achievement, AchievementsManager::kClaimed, lightColor, index);
    if (ParticleSystem* p = starEffect.get())
        p->play();
}

Routine AchievementContent::ActivateImage() {
    co_await wait::nextFrame();
    setActive(rewardImage.get(), false);
    co_await wait::nextFrame();
    co_await wait::nextFrame();
    setActive(rewardImage.get(), true);
}

}  // namespace tobrin
