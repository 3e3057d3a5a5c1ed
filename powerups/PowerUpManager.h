#pragma once
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/io/Assets.h"
#include "platform/physics/Rigidbody2D.h"
#include "powerups/ActivePowerUp.h"
#include "powerups/ItemCooldown.h"
#include "powerups/PowerUp.h"

namespace tobrin {

class TobrinFollower_Friend;

// The power-ups of the run: which item a block may place, what a skull grants, starting a
// picked power-up (with a slow-motion cinematic for pets and forms), counting the running
// ones down, warning before they end, ending them, and the questions the rest of the run asks.
class PowerUpManager : public platform::Component {
public:
    PLATFORM_COMPONENT(PowerUpManager, platform::Component)

    static inline platform::Ref<PowerUpManager> instance;

    std::vector<PowerUp> allPowerUps;
    std::vector<std::string> itemList;  // item names blocks may place
    float itemSpawnPickupCooldown = 0;  // seconds an item name stays blocked once placed
    std::string nubes = "Nubes";        // sound of the cinematic's start
    platform::Ref<platform::TemplateAsset> samuraiDogPrefab, jetpackDogPrefab;
    platform::Ref<platform::TemplateAsset> gameItem;  // the item object blocks place
    std::vector<ActivePowerUp> activePowerUps;        // in activation order
    std::vector<std::string> itemsInScene;            // placed or in use
    std::vector<ItemCooldown> itemsOnCooldown;
    bool powerUpStop = false;           // the activation cinematic holds the run
    std::vector<PowerUp> usedPowerUps;  // skull power-ups granted since the last clearing
    std::string saveMusic;              // music to return to

    void awake() override;
    // The catalogue, the item names and the templates, as authored in the scene.
    void load(const nlohmann::json& data) override;

    // The power-up step, first in the run's frame step.
    void Step();
    // An item name a block may place now, or empty.
    std::string GetAvailableItem();
    // The power-up a skull grants: one not granted since the list was last cleared.
    PowerUp GetRandomSkullPowerUp();
    void ActivatePowerUp(const std::string& powerUpToActivate);
    // A copy of the running entry of that name, or one with an empty name.
    ActivePowerUp GetActivePowerUp(const std::string& powerUp) const;
    // A view, so a name written in the code is not made into a string at each of the frame's asks.
    bool IsPowerUpActive(std::string_view powerUp) const;
    // "T Rex", "Dancing Coffin" or "Hoverboard" is running: the runner breaks what he meets.
    bool IsDestroyerActive() const;
    // "Hoverboard" is running: the run goes faster.
    bool IsSpeederActive() const;
    // A copy of the first catalogue entry of that name, empty if none.
    PowerUp GetPowerUpInfoByName(const std::string& name) const;
    // Ends the running entry of that name (its timer at 0, icon, pet, form, music, item name).
    void EndPowerUp(const std::string& name);
    // Stops the cinematic and ends every running power-up (the run's end).
    void LoseAllPowerUps();
    // Every running timer at 0: they end on the following frames, one a frame.
    void RemoveAllCooldown();
    void Voice(const std::string& powerUp);
    void GenericVoice();
    void SpecificVoice(const std::string& powerUp);
    // Returns the friend companion to its normal form.
    void Call(TobrinFollower_Friend* friendCompanion);
    const std::string& GetSavedMusic() const { return saveMusic; }
    bool CinematicRunning() const;

    static void registerType();

    static constexpr float kCinematicTimeScale = 0.3f;
    static constexpr float kTutorialDurationFactor = 1.5f;
    static constexpr float kEndImpulse = 30;
    static constexpr float kNubesVolume = 0.7f;
    static constexpr float kStartPitchMargin = 0.1f;
    static constexpr int kVoiceChance = 100;  // draw range; above kGenericVoiceAbove: generic
    static constexpr int kGenericVoiceAbove = 50;
    // Seconds of real time of the cinematic's beats.
    static constexpr float kFlashWait = 0.05f;
    static constexpr float kPictureWait = 0.35f;
    static constexpr float kFormHidden = 0.1f;
    static constexpr float kCinematicHold = 1.5f;

private:
    platform::Routine PowerUpAnimation(PowerUp entry);
    // Waits `s` seconds of real time, then frame by frame while the game is paused.
    platform::Routine holdRealSeconds(float s);
    void createIcon(ActivePowerUp& entry);
    void freezeBodies();
    void restoreBodies();
    void stopCinematic();
    void finishInterruptedCinematic();
    void endPowerUp(const std::string& name, bool throwRunner);
    void countSkullPowerUps();
    void resolveTemplates();
    void removeItemInScene(const std::string& item);

    int skullPowerUps_ = 0;
    std::vector<platform::Ref<platform::Rigidbody2D>> rb_;
    std::vector<bool> states_;
    platform::RoutineHandle powerUpAnimation_;
    PowerUp cinematicEntry_;            // the power-up of the running cinematic
    bool cinematicEffectDone_ = false;  // its pet, layer or form is in place
    std::string gameItemName_ = "Game Item";
    std::string samuraiDogName_ = "Samurai Dog", jetpackDogName_ = "Jetpack Dog";
};

}  // namespace tobrin
