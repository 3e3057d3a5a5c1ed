/*
 * Pays a bonus when as many coins have been reported as the pattern had children when counted.
 * That count is fixed once, by start or by the first report, whichever comes first. Coin::Pickup
 * reports a coin to its parent but not a gem, and a coin removed by DestoyCoin reports nothing,
 * which leaves the pattern short of its count.
 */
#include "level/CoinContainer.h"

#include <nlohmann/json.hpp>

#include "audio/SoundManager.h"
#include "core/GameManager.h"
#include "core/WordSprite.h"
#include "economy/AchievementsManager.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/Template.h"
#include "tools/TutorialManager.h"

namespace tobrin {
using namespace platform;

void CoinContainer::registerType() {
    ComponentRegistry::add<CoinContainer>("CoinContainer");
}

void CoinContainer::load(const nlohmann::json& d) {
    Component::load(d);
    platform::Fields f(d);
    f.get("soundVolume", soundVolume);
    f.get("perfectSound", perfectSound);
}

void CoinContainer::awake() {
    source = gameObject()->getComponent<AudioSource>();
}

void CoinContainer::start() {
    countCoins();
}

void CoinContainer::countCoins() {
    if (counted_)
        return;
    counted_ = true;
    count = static_cast<int32_t>(gameObject()->childCount());
}

void CoinContainer::CoinUpdate() {
    countCoins();  // a coin taken in the pattern's first frame
    // Equality pays once: with five children the fifth report calls Perfect, and a sixth would
    // compare 6 with 5. A pattern without children never pays, as the first report already makes
    // 1.
    if (++collectedCoins == count)
        Perfect();
}

void CoinContainer::Perfect() {
    if (TutorialManager* t = TutorialManager::instance.get())
        if (t->playingTutorial && t->tutorialPhase == TutorialManager::TutorialPhase::LongJump)
            t->tutorialPhase = TutorialManager::TutorialPhase::Wait;
    SoundManager* sounds = SoundManager::instance.get();
    if (sounds)
        sounds->PlayVoice("Monedas Perfectas", "Tobrin", false);
    for (const char* a : {"Pocket Money", "Bling Bling", "The Gold Is All Mine"})
        AchievementsManager::Increment(a);
    WordSprite::Show("PERFECT", transform().position(), gameObject());
    if (sounds && !perfectSound.empty())
        sounds->PlaySound(perfectSound, soundVolume, 0);
    if (GameManager* gm = GameManager::instance.get())
        gm->TakePerfect(count);
}

}  // namespace tobrin
