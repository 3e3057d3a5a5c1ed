/*
 * Counts progress towards achievements, pays their rewards and announces completions. The list
 * comes from the template, while the counts live in DataManager's record; the two are matched by
 * index, and a claimed entry holds kClaimed in place of its count. IncrementAchievement raises a
 * count and queues a completed index, update takes one index at a time from the queue, and
 * LoadAchievement shows it. Claim is a separate step that marks the entry and starts the payment.
 * load must come before awake, which uses the paths and the list it reads.
 */
#include "economy/AchievementsManager.h"

#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

#include "audio/SoundManager.h"
#include "economy/StoreManager.h"
#include "platform/base/Log.h"
#include "platform/core/Fields.h"
#include "platform/core/SingleInstance.h"
#include "platform/core/Template.h"
#include "platform/io/Bundle.h"
#include "platform/ui/CanvasGroup.h"
#include "services/DataManager.h"
#include "services/FirebaseManager.h"
#include "tools/TutorialManager.h"

namespace tobrin {
using namespace platform;

namespace {

const char* const kBundle = "achievements";

std::string translated(const std::string& key) {
    // Without a translator installed, the key itself serves as the text.
    return AchievementsManager::translate ? AchievementsManager::translate(key) : key;
}

void replaceAll(std::string& text, char what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) {
        text.replace(at, 1, with);
        // Continues behind the inserted text, so a replacement that contains the searched
        // character cannot loop forever.
        at += with.size();
    }
}

// The key of a name with its number lifted out ("Hat Lv3": "Hat Lv#" and "3").
void splitName(const std::string& name, std::string& key, std::string& number) {
    for (char c : name) {
        if (c >= '0' && c <= '9') {
            // Only the first digit adds a '#'. "Lv10" gives "Lv#" and "10"; a later group of
            // digits joins the same number without a second mark.
            if (number.empty())
                key += '#';
            number += c;
        } else {
            key += c;
        }
    }
}

}  // namespace

void AchievementsManager::registerType() {
    ComponentRegistry::add<AchievementsManager>("AchievementsManager");
}

void AchievementsManager::awake() {
    // A duplicate stops here, before it looks up the pop-up or touches the record.
    if (!claimInstance(instance, this, InstancePolicy::KeepFirstDestroyLater))
        return;
    GameObject* self = gameObject();
    if (GameObject* g = self->findChild(popupPath_)) {
        popup = g;
        animator = g->getComponent<Animator>();
    }
    if (GameObject* g = self->findChild(imagePath_))
        image = g->getComponent<UiImage>();
    if (GameObject* g = self->findChild(textPath_))
        text = g->getComponent<UiText>();
    // The record was read before the list was known: its progress is brought to the list now.
    if (DataManager* data = DataManager::instance.get())
        RepairProgress(data->firebaseGameData);
}

void AchievementsManager::load(const nlohmann::json& data) {
    Component::load(data);
    Fields f(data);
    // Anything but an array leaves the present list as it is. The position of an entry is also its
    // index in the saved progress, so inserting or reordering entries assigns saved counts to
    // other achievements.
    if (const nlohmann::json& list = f.raw("achievementsList"); list.is_array()) {
        achievementsList.clear();
        for (const nlohmann::json& entry : list) {
            if (!entry.is_object()) {
                Log::warning("AchievementsManager: an entry of the list is not an object");
                continue;
            }
            Fields e(entry);
            Achievement a;
            e.get("achievementName", a.achievementName);
            e.get("completeValue", a.completeValue);
            e.get("reward_Coins", a.reward_Coins);
            e.get("reward_Gems", a.reward_Gems);
            e.get("orderInMenu", a.orderInMenu);
            // With a goal of 0, an achievement nobody has started would already count as complete.
            if (a.completeValue < 1) {
                Log::warning("AchievementsManager: \"" + a.achievementName + "\" has goal " +
                             std::to_string(a.completeValue) + "; it counts to 1");
                a.completeValue = 1;
            }
            achievementsList.push_back(std::move(a));
        }
    }
    f.get("achievementUnlock", achievementUnlock);
    f.get("popup", popupPath_);
    f.get("popupImage", imagePath_);
    f.get("popupText", textPath_);
}

// ---- Progress ----

std::vector<int32_t>* AchievementsManager::progressList() const {
    // Looked up on each call, since the record belongs to DataManager; null while there is none.
    DataManager* data = DataManager::instance.get();
    return data ? &data->firebaseGameData.achievements : nullptr;
}

int AchievementsManager::IndexOf(const std::string& name) const {
    for (size_t i = 0; i < achievementsList.size(); ++i)
        if (achievementsList[i].achievementName == name)
            return static_cast<int>(i);
    return -1;
}

// A missing record or an index beyond it reads as 0, the same as not started.
int32_t AchievementsManager::Progress(int index) const {
    const std::vector<int32_t>* list = progressList();
    if (!list || index < 0 || static_cast<size_t>(index) >= list->size())
        return 0;
    return (*list)[index];
}

bool AchievementsManager::IsComplete(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= achievementsList.size())
        return false;
    return Progress(index) >= achievementsList[index].completeValue;
}

bool AchievementsManager::IsClaimed(int index) const {
    return index >= 0 && static_cast<size_t>(index) < achievementsList.size() &&
           Progress(index) == kClaimed;
}

bool AchievementsManager::AnyClaimable() const {
    // Claim replaces the count with kClaimed, so a reached goal found here still has its reward
    // waiting.
    for (size_t i = 0; i < achievementsList.size(); ++i)
        if (IsComplete(static_cast<int>(i)))
            return true;
    return false;
}

bool AchievementsManager::BadgeUnlocked(const std::string& avatar) const {
    // An unknown name gives index -1, which IsClaimed answers with false.
    return IsClaimed(IndexOf(avatar));
}

std::vector<std::string> AchievementsManager::UnlockedBadges() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < achievementsList.size(); ++i)
        if (IsClaimed(static_cast<int>(i)))
            out.push_back(achievementsList[i].achievementName);
    return out;
}

// Brings a saved record in line with the list and returns whether anything changed; saving is left
// to the caller.
bool AchievementsManager::RepairProgress(UserData& record) const {
    bool changed = false;
    std::vector<int32_t>& p = record.achievements;
    // Only grows the record: counts beyond the end of the list are kept.
    if (p.size() < achievementsList.size()) {
        p.resize(achievementsList.size(), 0);
        changed = true;
    }
    for (size_t i = 0; i < achievementsList.size(); ++i) {
        const Achievement& a = achievementsList[i];
        const int32_t was = p[i];
        // Values below kClaimed have no meaning and restart at 0. A count above the goal is cut to
        // it: 12 saved against a goal of 10 becomes 10, so the achievement stays complete.
        if (was < kClaimed)
            p[i] = 0;
        else if (was > a.completeValue)
            p[i] = a.completeValue;
        if (p[i] != was) {
            Log::warning("achievement \"" + a.achievementName + "\": saved progress " +
                         std::to_string(was) + " reads as " + std::to_string(p[i]));
            changed = true;
        }
    }
    return changed;
}

// ---- Counting ----

void AchievementsManager::IncrementAchievement(const std::string& achName) {
    FrameTrace::called("AchievementsManager.IncrementAchievement", this, achName);
    // Counts every request, including those that the tests below turn away.
    ++incrementsAsked[achName];
    if (TutorialManager::Playing())
        return;
    const int index = IndexOf(achName);
    if (index < 0)
        return;
    DataManager* data = DataManager::instance.get();
    std::vector<int32_t>* list = progressList();
    if (!data || !list)
        return;
    // A record shorter than the list is filled with zeros first, so the reference taken below is
    // in range.
    if (static_cast<size_t>(index) >= list->size())
        list->resize(achievementsList.size(), 0);
    int32_t& value = (*list)[index];
    const Achievement& a = achievementsList[index];
    // Counting on would overwrite the claimed mark, or announce a finished achievement again.
    if (value == kClaimed || value >= a.completeValue)
        return;
    value = std::max(0, value) + 1;
    // Passed once per achievement: with a goal of 3, the step from 2 to 3 enters here, and later
    // calls return above.
    if (value >= a.completeValue) {
        Log::info("Achievement *" + a.achievementName + "* has been completed.");
        if (FirebaseManager* fm = FirebaseManager::instance.get(); fm && fm->analytics)
            fm->analytics->logEvent(a.achievementName);
        // Only queued, so several completions in one frame are shown one after the other by
        // update.
        achievementAnimationList.push_back(index);
        if (markerRefresh)
            markerRefresh();
    }
    // Each counted step asks for a save, not just a completion.
    data->Call_Firebase_Save_Game();
}

// Carries the recorded coffin kills over to three achievements that have no progress yet.
void AchievementsManager::BackFillCoffinAchievements() {
    DataManager* data = DataManager::instance.get();
    if (!data)
        return;
    const int32_t kills = data->firebaseGameData.stats.dancingCoffinKills;
    if (kills <= 0)
        return;
    for (int index : {kCoffinJoeIndex, kDiscoCoffinIndex, kCoffinSurfingIndex}) {
        std::vector<int32_t>* list = progressList();
        if (!list || static_cast<size_t>(index) >= achievementsList.size())
            continue;
        if (static_cast<size_t>(index) >= list->size())
            list->resize(achievementsList.size(), 0);
        // Progress already made, or a claimed reward, is left alone.
        if ((*list)[index] != 0)
            continue;
        // One short of the count, then the ordinary increment: a completion is announced.
        (*list)[index] = std::min(kills - 1, achievementsList[index].completeValue - 1);
        IncrementAchievement(achievementsList[index].achievementName);
    }
}

// ---- Claiming ----

bool AchievementsManager::Claim(int index, GameObject* startSpawn) {
    std::vector<int32_t>* list = progressList();
    // Loaded goals are at least 1 and Progress gives 0 beyond the record, so a complete index lies
    // inside both lists.
    if (!list || !IsComplete(index))
        return false;
    const Achievement& a = achievementsList[index];
    // Claimed before the payment starts: a second press finds nothing to pay.
    (*list)[index] = kClaimed;
    Call_AddCurrencyAnim(a.reward_Coins, a.reward_Gems, startSpawn, true);
    return true;
}

void AchievementsManager::Call_AddCurrencyAnim(int32_t gold, int32_t gems, GameObject* startSpawn,
                                               bool save) {
    StoreManager::AddCurrencyAnimated(gold, gems, startSpawn, save);
}

// ---- Pop-ups ----

void AchievementsManager::update() {
    // anim covers the time from the start of LoadAchievement to its end; the tag test also waits
    // for the animator to return to its hidden state. Until both allow it, the index stays in the
    // queue.
    if (achievementAnimationList.empty() || anim)
        return;
    Animator* a = animator.get();
    if (a && !a->hasTag("Hidden"))
        return;
    const int index = achievementAnimationList.front();
    achievementAnimationList.pop_front();
    startRoutine(LoadAchievement(index));
}

void AchievementsManager::lateUpdate() {
    GameObject* panel = popup.get();
    if (!panel)
        return;
    const Animator* a = animator.get();
    const bool shown = a ? !a->hasTag("Hidden") : anim;
    if (CanvasGroup* group = panel->getComponent<CanvasGroup>()) {
        // Fades in and out over the first and last tenth of its time.
        const float t = a ? a->normalizedTime() : 0.5f;
        group->alpha = shown ? std::clamp(std::min(t, 1 - t) * 10, 0.0f, 1.0f) : 0;
        // The panel never takes touches, so the controls beneath it stay usable during a pop-up.
        group->interactable = false;
        group->blocksTouches = false;
    }
}

Routine AchievementsManager::LoadAchievement(int index) {
    // Holds update back from the next index. Each way out must clear it again, or the queue would
    // stand still.
    anim = true;
    if (index < 0 || static_cast<size_t>(index) >= achievementsList.size()) {
        anim = false;
        co_return;
    }
    Bundle* bundle = nullptr;
    if (bundles) {
        bundle = bundles->get(kBundle);
        if (!bundle) {
            auto request = bundles->openAsync(kBundle);
            co_await wait::until([&request] { return request->isDone(); });
            // Fetched again after the wait; if the bundle did not open it stays null, and the
            // badge falls back to initials.
            bundle = bundles->get(kBundle);
        }
    }
    const Achievement& a = achievementsList[index];
    if (Animator* an = animator.get())
        an->setTrigger("Show");
    if (SoundManager* s = SoundManager::instance.get()) {
        s->PlaySound(achievementUnlock, 0.5f, 0.1f);
        s->PlayVoice("Logro Desbloqueado", "Tobrin", false);
    }
    if (UiImage* badge = image.get()) {
        const SpriteAsset* sprite = bundle ? bundle->load<SpriteAsset>(a.achievementName) : nullptr;
        badge->setSprite(sprite);
        badge->spriteName = a.achievementName;
        // Without its picture the badge carries the name's initials.
        if (GameObject* mark = badge->gameObject()->findChild("Mark"))
            if (UiText* t = mark->getComponent<UiText>())
                t->text = sprite ? std::string() : Initials(a.achievementName);
    }
    FixName(a, text.get(), nullptr);
    popupIndex = index;
    co_await wait::realSeconds(kPopupSeconds);
    // Unloaded only after the display time, because the badge shows a sprite from this bundle. The
    // next pop-up opens it again.
    if (bundles)
        bundles->unload(kBundle);
    anim = false;
}

// Takes the first character of up to three words: "Kill 50 Zombies Fast" gives "K5Z".
std::string AchievementsManager::Initials(const std::string& name) {
    std::string out;
    bool wordStart = true;
    for (char c : name) {
        if (c == ' ') {
            wordStart = true;
        } else if (wordStart) {
            // In UTF-8 a byte from 0x80 up is only part of a character, so a word that starts with
            // one adds no initial.
            if (out.size() < 3 && static_cast<unsigned char>(c) < 0x80)
                out += c;
            wordStart = false;
        }
    }
    return out;
}

// Names that differ only in their number share one translation: "Hat Lv3" looks up "Hat Lv#" and
// puts the 3 back into the result.
std::string AchievementsManager::Title(const Achievement& achievement) {
    std::string key, number;
    splitName(achievement.achievementName, key, number);
    std::string title = translated(key);
    if (!number.empty())
        replaceAll(title, '#', number);
    return title;
}

std::string AchievementsManager::Description(const Achievement& achievement) {
    std::string key, number;
    splitName(achievement.achievementName, key, number);
    // The suffix follows the key with its number lifted out, as in "Hat Lv#_Description".
    std::string description = translated(key + "_Description");
    if (!number.empty())
        replaceAll(description, '#', number);
    // The goal goes in whether or not the name holds a number ("Kill @ zombies").
    replaceAll(description, '@', std::to_string(achievement.completeValue));
    return description;
}

// Either label may be null and is then skipped; the pop-up passes only the name.
void AchievementsManager::FixName(const Achievement& achievement, UiText* achName,
                                  UiText* achDesc) const {
    if (achName)
        achName->text = Title(achievement);
    if (achDesc)
        achDesc->text = Description(achievement);
}

}  // namespace tobrin
