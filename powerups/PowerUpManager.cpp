/*
 * Runs the power-ups of a run: it picks items and skull rewards, activates them by name, counts
 * them down and undoes their effects at the end. ActivatePowerUp adds a timed entry, with an icon
 * if wanted, and entries that change the runner or bring a pet go through a cinematic routine that
 * freezes the physics bodies before it applies the effect. Step counts the entries down, warns,
 * ends them and feeds the icons. Activation, Step and the routine share the active list, the
 * cinematic state and the saved body states, so an interrupted cinematic has to be finished and
 * stopped before another starts.
 */
#include "powerups/PowerUpManager.h"

#include <algorithm>

#include "audio/SoundManager.h"
#include "boot/AssetBundle_Manager.h"
#include "core/GameManager.h"
#include "level/SeedManager.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/SingleInstance.h"
#include "platform/core/Template.h"
#include "platform/io/Bundle.h"
#include "platform/render/Animator.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Renderer.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"
#include "player/PlayerController.h"
#include "player/TobrinFollower.h"
#include "player/TobrinFollower_Friend.h"
#include "powerups/BuffIcon.h"
#include "tools/FrameTrace.h"
#include "tools/TutorialManager.h"
#include "ui/HUD_Manager.h"

namespace tobrin {
using namespace platform;

namespace {

const char* const kSkull = "Skull";
const char* const kHoverboard = "Hoverboard";
// Names of the seed streams: GetAvailableItem draws from the first, GetRandomSkullPowerUp from the
// second.
const char* const kItemChance = "Item Chance";
const char* const kItemList = "Item List";
const char* const kVoiceCharacter = "Tobrin";

// Looked up anew on each call and possibly null, so callers test the result, and the routine asks
// again after its waits.
GameManager* run() {
    return GameManager::instance.get();
}
PlayerController* runner() {
    return PlayerController::instance.get();
}
HUD_Manager* hud() {
    return HUD_Manager::instance.get();
}
bool tutorial() {
    return TutorialManager::Playing();
}
// Without a game manager nothing counts as paused.
bool paused() {
    GameManager* gm = run();
    return gm && (gm->pauseState || gm->inRevivingMenu);
}
void playSound(const std::string& clip, float volume, float pitchMargin) {
    if (SoundManager* s = SoundManager::instance.get(); s && !clip.empty())
        s->PlaySound(clip, volume, pitchMargin);
}
Bundle* gameBundle() {
    AssetBundle_Manager* abm = AssetBundle_Manager::instance.get();
    return abm ? abm->GetBundle("game") : nullptr;
}
// The pet whose object carries the power-up's name.
TobrinFollower* petNamed(const std::string& name) {
    GameManager* gm = run();
    if (!gm)
        return nullptr;
    for (const Ref<TobrinFollower>& p : gm->pets)
        if (p && p->gameObject()->name() == name)
            return p.get();
    return nullptr;
}
// The mask is used as a layer index: 2 switched on gives layer 0 weight 0 and layer 2 weight 1. It
// must not be 0, or the second call would undo the first; the callers check that.
void setRunnerLayers(int32_t mask, bool on) {
    PlayerController* r = runner();
    if (!r)
        return;
    for (const Ref<Animator>& a : r->activeTransformation.anim)
        if (a) {
            a->setLayerWeight(0, on ? 0.0f : 1.0f);
            a->setLayerWeight(mask, on ? 1.0f : 0.0f);
        }
}

}  // namespace

void PowerUpManager::registerType() {
    ComponentRegistry::add<PowerUpManager>("PowerUpManager");
    ComponentRegistry::add<BuffIcon>("BuffIcon");
}

void PowerUpManager::awake() {
    platform::claimInstance(instance, this, platform::InstancePolicy::KeepFirst);
    // load counts as well; counting here covers a catalogue that was filled in another way.
    countSkullPowerUps();
    resolveTemplates();
}

void PowerUpManager::load(const nlohmann::json& d) {
    Component::load(d);
    Fields f(d);
    // Only an array replaces the catalogue; otherwise the present entries stay.
    if (const nlohmann::json& list = f.raw("allPowerUps"); list.is_array()) {
        allPowerUps.clear();
        for (const auto& p : list)
            allPowerUps.push_back(PowerUp::FromJson(p));
    }
    f.get("itemList", itemList);
    f.get("itemSpawnPickupCooldown", itemSpawnPickupCooldown);
    f.get("nubes", nubes);
    f.get("gameItem", gameItemName_);
    f.get("samuraiDogPrefab", samuraiDogName_);
    f.get("jetpackDogPrefab", jetpackDogName_);
    countSkullPowerUps();
}

// ActivatePowerUp compares this count with the used list to see when a round is over, so it has to
// be taken again whenever the catalogue changes.
void PowerUpManager::countSkullPowerUps() {
    skullPowerUps_ = static_cast<int>(
        std::count_if(allPowerUps.begin(), allPowerUps.end(),
                      [](const PowerUp& p) { return p.drop == PowerUp::DropType::Skull; }));
}

void PowerUpManager::resolveTemplates() {
    AssetBundle_Manager* abm = requireInstance(AssetBundle_Manager::instance, "AssetBundle_Manager",
                                               "the power-up templates are not loaded");
    if (!abm)
        return;
    // Only empty references are filled, so a template that is already set is kept.
    if (!gameItem)
        gameItem = abm->Load_GameObject_FromBundle(gameItemName_, "scene");
    if (!samuraiDogPrefab)
        samuraiDogPrefab = abm->Load_GameObject_FromBundle(samuraiDogName_, "scene");
    if (!jetpackDogPrefab)
        jetpackDogPrefab = abm->Load_GameObject_FromBundle(jetpackDogName_, "scene");
}

// ---- The step ----

void PowerUpManager::Step() {
    FrameTrace::note("PowerUpManager.Step");
    const float dt = Time::deltaTime();
    for (size_t i = 0; i < activePowerUps.size(); ++i) {
        ActivePowerUp& a = activePowerUps[i];
        a.timer -= dt;
        // An entry that warns is not ended in the same step, even at 0 or below; it goes in the
        // next one. A power-up of 3 seconds or less warns in its first step.
        if (a.TakeWarning()) {
            if (a.powerUp.activatePet)
                if (TobrinFollower* pet = petNamed(a.powerUp.name))
                    pet->gameObject()->sendMessage("Blink");
            if (PlayerController* r = runner();
                r && (a.powerUp.transformation || a.powerUp.animationMask != 0))
                r->CallBlink(a.powerUp.animationMask, a.powerUp.transformation,
                             a.powerUp.playerBlink);
        } else if (a.timer <= 0) {
            // The call erases the entry that `a` refers to, so the loop must leave without using
            // it again.
            EndPowerUp(a.powerUp.name);
            break;  // the entries after it count down from the next frame on
        }
    }
    for (size_t i = 0; i < itemsOnCooldown.size(); ++i)
        if (itemsOnCooldown[i].RemoveTimer()) {
            // The erase shifts the later items down, so the loop stops here and they go on
            // counting in the next step.
            itemsOnCooldown.erase(itemsOnCooldown.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    // The buff bar: icons in activation order, with their seconds.
    int slot = 0;
    for (const ActivePowerUp& a : activePowerUps)
        if (GameObject* icon = a.icon.get())
            if (BuffIcon* b = icon->getComponent<BuffIcon>()) {
                // Only entries with a live icon take a slot, so the bar has no gaps: with icon,
                // none, icon the slots are 0 and 1.
                b->slot = slot++;
                b->seconds = a.timer;
            }
}

// ---- Items ----

std::string PowerUpManager::GetAvailableItem() {
    // The tutorial offers skulls alone and uses no draw from the stream.
    if (tutorial())
        return kSkull;
    const int n = static_cast<int>(itemList.size());
    // Nothing is left to offer once either list is as long as the item list: 5 items with 5 in the
    // scene give 0, which is below 1.
    if (n - static_cast<int>(itemsInScene.size()) < 1 ||
        n - static_cast<int>(itemsOnCooldown.size()) < 1)
        return {};
    SeedManager* seeds = SeedManager::instance.get();
    SeedProperty* stream = seeds ? seeds->GetClassByName(kItemChance) : nullptr;
    if (!stream)
        return {};
    // A candidate already in the scene means another draw. The stream repeats with its
    // length, so one full period of such draws would go on for ever: then nothing.
    const size_t period = stream->indexList.size();
    for (size_t draw = 0; draw < period; ++draw) {
        const std::optional<int32_t> a = seeds->GetRandom(0, n, kItemChance);
        if (!a)
            return {};
        const std::string& candidate = itemList[static_cast<size_t>(*a)];
        if (std::find(itemsInScene.begin(), itemsInScene.end(), candidate) != itemsInScene.end())
            continue;
        const bool cooling =
            std::any_of(itemsOnCooldown.begin(), itemsOnCooldown.end(),
                        [&candidate](const ItemCooldown& c) { return c.item == candidate; });
        // An item on cooldown ends the search with nothing instead of causing another draw, so
        // cooldowns make items rarer and do not favour the others.
        return cooling ? std::string() : candidate;
    }
    return {};
}

// Collects pointers into the catalogue and returns a copy of the chosen entry, start sound
// included. An entry with an empty name means that there was nothing to grant.
PowerUp PowerUpManager::GetRandomSkullPowerUp() {
    std::vector<const PowerUp*> candidates;
    for (const PowerUp& p : allPowerUps) {
        if (tutorial()) {
            if (p.name == "T Rex") {
                candidates.push_back(&p);
                break;
            }
            // In the tutorial the other entries are passed over, and neither the drop type nor the
            // used list matters.
            continue;
        }
        if (p.drop != PowerUp::DropType::Skull)
            continue;
        const bool used = std::any_of(usedPowerUps.begin(), usedPowerUps.end(),
                                      [&p](const PowerUp& u) { return u.name == p.name; });
        if (!used)
            candidates.push_back(&p);
    }
    if (candidates.empty()) {
        Log::error("PowerUpManager: a skull has no power-up to grant");
        return {};
    }
    SeedManager* seeds = SeedManager::instance.get();
    const std::optional<int32_t> a =
        seeds ? seeds->GetRandom(0, static_cast<int32_t>(candidates.size()), kItemList)
              : std::nullopt;
    // Without a seed manager or a draw the first candidate is taken; the list is not empty at this
    // point.
    return *candidates[static_cast<size_t>(a.value_or(0))];
}

// Removes one occurrence, so a second item of the same name stays listed; an unlisted name changes
// nothing.
void PowerUpManager::removeItemInScene(const std::string& item) {
    auto it = std::find(itemsInScene.begin(), itemsInScene.end(), item);
    if (it != itemsInScene.end())
        itemsInScene.erase(it);
}

// ---- Queries ----

ActivePowerUp PowerUpManager::GetActivePowerUp(const std::string& powerUp) const {
    // Returns a copy, so changing its timer does not touch the running entry. An inactive name
    // gives an entry with an empty name and 0 seconds.
    for (const ActivePowerUp& a : activePowerUps)
        if (a.powerUp.name == powerUp)
            return a;
    return {};
}

bool PowerUpManager::IsPowerUpActive(std::string_view powerUp) const {
    return std::any_of(activePowerUps.begin(), activePowerUps.end(),
                       [powerUp](const ActivePowerUp& a) { return a.powerUp.name == powerUp; });
}

bool PowerUpManager::IsDestroyerActive() const {
    return IsPowerUpActive("T Rex") || IsPowerUpActive("Dancing Coffin") ||
           IsPowerUpActive(kHoverboard);
}

bool PowerUpManager::IsSpeederActive() const {
    return IsPowerUpActive(kHoverboard);
}

// The copy goes through Set, which leaves the start sound and its volume at their defaults.
PowerUp PowerUpManager::GetPowerUpInfoByName(const std::string& name) const {
    PowerUp copy;
    for (const PowerUp& p : allPowerUps)
        if (p.name == name) {
            copy.Set(p);
            break;
        }
    return copy;
}

bool PowerUpManager::CinematicRunning() const {
    return powerUpAnimation_.running();
}

// ---- Activation ----

void PowerUpManager::ActivatePowerUp(const std::string& name) {
    GameManager* gm = run();
    if (!gm || !gm->inGame || paused())
        return;
    // Moves the tutorial on to its Run phase; endPowerUp later turns Run into End.
    if (tutorial() && name == "T Rex")
        TutorialManager::instance->tutorialPhase = TutorialManager::TutorialPhase::Run;
    auto entry = std::find_if(allPowerUps.begin(), allPowerUps.end(),
                              [&name](const PowerUp& p) { return p.name == name; });
    if (entry == allPowerUps.end()) {
        Log::warning("PowerUpManager: no power-up \"" + name + "\" in the catalogue");
        return;
    }
    const PowerUp info = *entry;  // the catalogue may not move under the steps below
    // Picking up a running power-up only refills its timer: there is no second entry, icon or
    // cinematic. The pet's renderers are made visible so that one caught blinking does not stay
    // hidden.
    for (ActivePowerUp& a : activePowerUps)
        if (a.powerUp.name == name) {
            a.timer = info.cooldown;
            if (TobrinFollower* pet = petNamed(name))
                for (Renderer* r : pet->gameObject()->getComponentsInChildren<Renderer>(true))
                    r->visible = true;
            return;
        }
    ActivePowerUp active(info);
    // Made before the entry is pushed, because the list receives a copy and the icon reference has
    // to be in it.
    if (info.haveHudIcon)
        createIcon(active);
    active.timer = info.cooldown * (tutorial() ? kTutorialDurationFactor : 1.0f);
    activePowerUps.push_back(active);
    if (info.drop == PowerUp::DropType::Skull) {
        gm->usedPowerUp = true;
        // Starts a new round when the last unused skull power-up is taken. With 4 of them, the
        // fourth finds 3 used, clears the list and is then added alone, so the next pick cannot
        // repeat it at once.
        if (static_cast<int>(usedPowerUps.size()) == skullPowerUps_ - 1)
            usedPowerUps.clear();
        usedPowerUps.push_back(info);
    }
    if (info.HasCinematic()) {
        // Has to run before stopCinematic, which clears the routine handle that this call tests.
        finishInterruptedCinematic();
        stopCinematic();
        // The routine takes its entry by value, because it goes on after this function has
        // returned.
        powerUpAnimation_ = startRoutine(PowerUpAnimation(info));
    } else if (info.haveHudIcon) {
        playSound(info.startSound, info.startSoundVolume, kStartPitchMargin);
        Voice(name);
    }
}

void PowerUpManager::createIcon(ActivePowerUp& entry) {
    HUD_Manager* h = hud();
    GameObject* bar = h ? h->BuffContainer() : nullptr;
    Bundle* bundle = gameBundle();
    // The icon template sits in the "game" bundle with the power-up pictures.
    TemplateAsset* image = bundle ? bundle->load<TemplateAsset>("Image") : nullptr;
    // The power-up still runs without an icon; it is just not shown and not counted in
    // buffsPicked.
    if (!bar || !image) {
        Log::warning("PowerUpManager: no buff bar or icon template for \"" + entry.powerUp.name +
                     "\"");
        return;
    }
    GameObject* icon = Templates::instantiate(image, Vec3{}, Vec3{}, bar);
    if (!icon)
        return;
    icon->setName(entry.powerUp.name);
    if (UiImage* picture = icon->getComponent<UiImage>()) {
        picture->spriteName = entry.powerUp.name;
        if (const SpriteAsset* sprite = bundle->load<SpriteAsset>(entry.powerUp.name))
            picture->setSprite(sprite);
    }
    if (GameObject* label = icon->findChild("Label"))
        if (UiText* text = label->getComponent<UiText>())
            text->text = entry.powerUp.name.substr(0, 1);
    // Step passes the slot and the seconds through this component, so a template without one gets
    // it here.
    if (!icon->getComponent<BuffIcon>())
        icon->addComponent<BuffIcon>();
    entry.icon = icon;
    if (GameManager* gm = run())
        gm->stats.buffsPicked += 1;
}

// Waits in real time, so the cinematic's time scale does not stretch it. A pause does not stop the
// clock but holds back the end: a wait of 2 seconds, paused from second 1 to second 6, ends just
// after second 6.
Routine PowerUpManager::holdRealSeconds(float s) {
    co_await wait::realSeconds(s);
    while (paused())
        co_await wait::nextFrame();
}

void PowerUpManager::finishInterruptedCinematic() {
    // A second cinematic power-up picked while the first one's cinematic plays replaces the
    // cinematic, not the first power-up: what it had still to do (its pet, its layer, its
    // form) is done now.
    if (!powerUpAnimation_.running() || cinematicEffectDone_ ||
        !IsPowerUpActive(cinematicEntry_.name))
        return;
    // Set so that the effect cannot be applied a second time for this entry.
    cinematicEffectDone_ = true;
    PlayerController* r = runner();
    if (!r)
        return;
    if (cinematicEntry_.activatePet) {
        r->ActivatePet(cinematicEntry_.name);
    } else if (!cinematicEntry_.transformation && cinematicEntry_.animationMask != 0) {
        setRunnerLayers(cinematicEntry_.animationMask, true);
        r->AnimatorSetTrigger("Spawn");
    } else if (cinematicEntry_.transformation) {
        // Started without waiting, since this is no routine; the branches keep the same order as
        // in PowerUpAnimation.
        r->CallTransformation(cinematicEntry_.name);
    }
}

// Plays in stages: flash, picture and sounds, effect, hold, release. The entry is stored first, so
// that finishInterruptedCinematic knows what is still owed if another cinematic cuts in.
Routine PowerUpManager::PowerUpAnimation(PowerUp entry) {
    cinematicEntry_ = entry;
    cinematicEffectDone_ = false;
    HUD_Manager* h = hud();
    powerUpStop = true;
    if (h)
        h->ShowCinematic(true);
    Time::setTimeScale(kCinematicTimeScale);
    if (PlayerController* r = runner())
        r->InstantBlockDestroy();
    // The HUD is fetched again here and after the waits, as it may have gone in the meantime.
    if ((h = hud()))
        h->ReviveFlash();
    co_await holdRealSeconds(kFlashWait);

    playSound(nubes, kNubesVolume, 0);
    playSound(entry.startSound, entry.startSoundVolume, kStartPitchMargin);
    Voice(entry.name);
    // From here to restoreBodies the bodies stand still.
    freezeBodies();
    if ((h = hud())) {
        h->SetHudTrigger("PowerUp");
        if (GameObject* picture = h->PetImage()) {
            const std::string pictureName = entry.name + " (Image)";
            if (UiImage* image = picture->getComponent<UiImage>()) {
                image->spriteName = pictureName;
                Bundle* bundle = gameBundle();
                image->setSprite(bundle ? bundle->load<SpriteAsset>(pictureName) : nullptr);
            }
            if (GameObject* label = picture->findChild("Label"))
                if (UiText* text = label->getComponent<UiText>())
                    text->text = entry.name;
        }
    }
    if (GameManager* gm = run())
        gm->stats.powerUpPicks += 1;
    if (entry.playMusic)
        saveMusic.clear();  // the music manager does not report its track yet
    co_await holdRealSeconds(kPictureWait);

    // Set before the effect starts: an interruption from here on must not apply it again.
    cinematicEffectDone_ = true;
    // One branch runs: a pet comes first, and a layer is switched only when there is no
    // transformation.
    if (entry.activatePet) {
        if (PlayerController* r = runner())
            r->ActivatePet(entry.name);
    } else if (!entry.transformation && entry.animationMask != 0) {
        setRunnerLayers(entry.animationMask, true);
        if (PlayerController* r = runner())
            r->AnimatorSetTrigger("Spawn");
    } else if (entry.transformation) {
        if (PlayerController* r = runner()) {
            co_await r->TransformInto(entry.name);
        }
        // Fetched again because the transformation may have taken several frames.
        if (PlayerController* r = runner()) {
            // Held as a reference of its own, so the object shown after the wait is the one that
            // was hidden, even if the runner's form has changed; a destroyed one gives null.
            Ref<GameObject> form = r->activeTransformation.obj;
            if (form)
                form->setActive(false);
            if (ParticleSystem* effect = r->activeTransformation.spawnEffect.get())
                effect->play();
            co_await holdRealSeconds(kFormHidden);
            if (GameObject* shown = form.get())
                shown->setActive(true);
        }
    }
    co_await holdRealSeconds(kCinematicHold);

    if ((h = hud()))
        h->ShowCinematic(false);
    powerUpStop = false;
    // The bodies run again before the runner gets its impulse.
    restoreBodies();
    if (PlayerController* r = runner())
        r->Impulse(kEndImpulse);
    Time::setTimeScale(1);
}

void PowerUpManager::freezeBodies() {
    Engine* engine = Engine::current();
    if (!engine)
        return;
    std::vector<Scene*> scenes = engine->scenes().loadedScenes();
    // The kept scene is added to the loaded ones, so that its bodies freeze too.
    scenes.push_back(engine->scenes().keptScene());
    for (Scene* scene : scenes) {
        if (!scene)
            continue;
        for (const auto& root : scene->roots())
            for (Rigidbody2D* body : root->getComponentsInChildren<Rigidbody2D>(true)) {
                // A body already recorded is skipped, since recording it again would save its
                // frozen state as its own.
                const bool known = std::any_of(rb_.begin(), rb_.end(),
                                               [body](const auto& r) { return r.get() == body; });
                if (known)
                    continue;
                // rb_ and states_ run in parallel: entry i of one belongs to entry i of the other,
                // so both grow and are cleared together.
                rb_.emplace_back(body);
                states_.push_back(body->simulated());
                body->setSimulated(false);
            }
    }
}

// Gives each body back the state it had, so one that was not simulated before stays that way.
// Destroyed bodies are skipped, and a second call finds empty lists and does nothing.
void PowerUpManager::restoreBodies() {
    for (size_t i = 0; i < rb_.size(); ++i)
        if (Rigidbody2D* body = rb_[i].get())
            body->setSimulated(states_[i]);
    rb_.clear();
    states_.clear();
}

void PowerUpManager::stopCinematic() {
    if (!powerUpAnimation_.running())
        return;
    // A stopped routine does not reach its closing steps, so the stop flag, the HUD and the bodies
    // are released here. With the flag left on, the jetpack dog would no longer steer or shoot.
    stopRoutine(powerUpAnimation_);
    powerUpAnimation_ = {};
    powerUpStop = false;
    if (HUD_Manager* h = hud())
        h->ShowCinematic(false);
    restoreBodies();
}

// ---- Ending ----

void PowerUpManager::EndPowerUp(const std::string& name) {
    endPowerUp(name, true);
}

void PowerUpManager::endPowerUp(const std::string& name, bool throwRunner) {
    auto it = std::find_if(activePowerUps.begin(), activePowerUps.end(),
                           [&name](const ActivePowerUp& a) { return a.powerUp.name == name; });
    if (it == activePowerUps.end())
        return;
    it->timer = 0;
    PlayerController* r = runner();
    // The queries read the active list, so they must come before the erase. Another destroyer that
    // is still running brings the throw as well.
    if (throwRunner && r && (IsDestroyerActive() || IsSpeederActive()))  // this one counts
        r->Impulse(kEndImpulse);
    // `name` may refer to the string inside this entry, as it does when Step calls, so after the
    // erase only this copy may be read.
    const ActivePowerUp ending = *it;
    if (GameObject* icon = ending.icon.get())
        GameObject::destroy(icon);
    // Erased before the effects are undone, so whatever runs below no longer finds the power-up
    // active.
    activePowerUps.erase(it);
    const PowerUp& p = ending.powerUp;
    if (p.activatePet) {
        playSound(p.endSound, p.endSoundVolume, 0);
        if (TobrinFollower* pet = petNamed(p.name); pet && r)
            r->RemovePet(pet);
    }
    if (p.transformation && r)
        r->CallTransformation("Normal");
    if (p.transformPet)
        if (GameManager* gm = run())
            Call(gm->currentFriend.get());
    // Gives the base layer its full weight back and takes the power-up's layer to 0.
    if (p.animationMask != 0)
        setRunnerLayers(p.animationMask, false);
    // With music of its own the music would return to `saveMusic` here; the music manager
    // does not switch tracks yet.
    removeItemInScene(p.drop == PowerUp::DropType::Skull ? kSkull : p.name);
    TutorialManager* t = TutorialManager::instance.get();
    if (tutorial() && t->tutorialPhase == TutorialManager::TutorialPhase::Run)
        t->tutorialPhase = TutorialManager::TutorialPhase::End;
}

void PowerUpManager::LoseAllPowerUps() {
    // Stopped first, so the routine cannot apply an effect after its power-up has been taken away.
    stopCinematic();
    // A death or the run's end takes the power-ups away without the end's throw: a dead runner
    // is not thrown up (nor the vest pulsed for it).
    const std::vector<ActivePowerUp> running = activePowerUps;
    // Walks a copy, because each call erases from the active list.
    for (const ActivePowerUp& a : running)
        endPowerUp(a.powerUp.name, false);
    restoreBodies();
}

// Ends nothing itself: Step does that, one entry per step. Three entries that have not warned yet
// all warn in the first step and go in the next three.
void PowerUpManager::RemoveAllCooldown() {
    for (ActivePowerUp& a : activePowerUps)
        a.timer = 0;
}

void PowerUpManager::Call(TobrinFollower_Friend* friendCompanion) {
    // The companion's forms arrive with the friend companion; it keeps its normal look.
    (void)friendCompanion;
}

// ---- Voices ----

void PowerUpManager::Voice(const std::string& powerUp) {
    // The roll comes from the global generator, so it uses no draw from the seed streams of the
    // items.
    if (Random::global().range(0, kVoiceChance) > kGenericVoiceAbove)
        GenericVoice();
    else
        SpecificVoice(powerUp);
}

void PowerUpManager::SpecificVoice(const std::string& powerUp) {
    // The sound manager falls back to the generic pack for a power-up without its own.
    if (SoundManager* s = SoundManager::instance.get())
        s->PlayVoice(powerUp, kVoiceCharacter, true);
}

void PowerUpManager::GenericVoice() {
    if (SoundManager* s = SoundManager::instance.get())
        s->PlayVoice("PowerUp", kVoiceCharacter, true);
}

}  // namespace tobrin
