#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/AfterFrameOrder.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Routine.h"
#include "platform/io/Assets.h"
#include "platform/render/Animator.h"
#include "platform/render/Light.h"
#include "services/Stats.h"

namespace tobrin {

class CameraGroupTrack;
class PlayerController;
class Shake;
class Sign;
class TobrinFollower;
class TobrinFollower_Friend;
class Zombie;

// The controller of the game scene: turns Play into a run, fixes the order of the run's
// per-frame work, pauses and resumes, and restarts. Owns the run's flags and statistics.
class GameManager : public platform::Component {
public:
    PLATFORM_COMPONENT(GameManager, platform::Component)

    static inline platform::Ref<GameManager> instance;

    bool enableWeeklyRun = true;
    bool enableReviveTimer = true;
    bool showBlockHistorial = false;
    bool zombieLoopUpdate = true;
    bool enableWeeklyRunAutomaticRecord = true;
    bool forceCheats = false;
    float complexSpawnCooldown = 20;
    float minComplexSpawnDistance = 150;
    float walkerZombiePercent = 30;
    float minPushScaling = 0.8f;
    float maxPushScaling = 2;
    float pushScalingTimeModifier = 0.01f;
    float playerSpeedRecuperationMultipier = 2;
    float currentVelocityH = 9;
    float playerAcceleration = 6;
    float maxPlayerVelocity = 18;
    float incrementalTimeSpeed = 0.05f;
    float recoverMultiplier = 1.5f;
    float minGemSpawnMeters = 200;
    float gemSpawnMargin = 100;
    float minBlockRemoveDistance = 100;
    float minZombieSpawnDistance = 60;
    int32_t gameSeed = 0;
    bool weeklyRun = false;
    bool inGame = false;
    bool pauseState = false;
    bool canRevive = false;
    bool reviveInmortality = false;
    bool inRevivingMenu = false;
    bool hordeZombieJumpAnim = false;
    float currentPushScaling = 0;
    Stats stats;
    float currentComplexSpawnTimer = 0;
    bool autoZoneChange = true;
    float initialPlayerAcceleration = 0;
    float initialPlayerVelocity = 0;
    float nextGemSpawn = 0;
    bool usedPowerUp = false;
    platform::Ref<platform::TemplateAsset> playerPrefab;
    platform::Ref<platform::TemplateAsset> tobrinSkins;
    platform::Ref<platform::TemplateAsset> hordePrefab;
    platform::Ref<platform::TemplateAsset> friendHudPrefab;
    platform::Ref<platform::TemplateAsset> friendGamePrefab;
    platform::Ref<platform::Light> sun;
    float defaultSunValue = 1;
    platform::Ref<TobrinFollower_Friend> currentFriend;
    platform::Ref<PlayerController> playerRunner;
    std::vector<platform::Ref<TobrinFollower>> pets;
    platform::Ref<CameraGroupTrack> cameraGroup;
    platform::LayerMask enemyLayer = platform::LayerMask::all();
    platform::Ref<Shake> camShake;
    platform::Ref<platform::GameObject> deadZone;
    platform::Ref<platform::GameObject> deadZonePoint;
    platform::Vec3 startPlayerPos{};
    platform::Ref<platform::GameObject> startCameraGroupPos;
    platform::Ref<Sign> currentMaxDistanceSign;
    std::vector<platform::Ref<Sign>> allFriendsSigns;
    platform::Ref<platform::Animator> cameraAnim;
    platform::Ref<platform::AudioSource> source;
    // Sounds of the end of a run and of a revive (clip names), played at their volumes.
    std::string gameOver_Normal = "GameOver_Normal";
    std::string gameOver_NewRecord = "GameOver_NewRecord";
    std::string reviveSound = "Revive";
    static constexpr float kGameOverVolume = 0.5f;
    static constexpr float kReviveVolume = 1;

    // Frame of the run's start (inGame set), for the simulation summary; 0 before any run.
    uint64_t runStartFrame = 0;
    int restartsAsked = 0;  // RestartGame calls, for the recording of a session
    // Start a run as soon as the scene is up, without the main menus (the simulation, the
    // headless and bot runs, verify). The window program sets it false before the scene's
    // start: the scene then lands in the main menu and a run begins with its Play button.
    bool autoPlay = true;

    void awake() override;
    void start() override;
    void onEnable() override;   // lends the backend manager its soft logout
    void onDisable() override;  // and takes it back, ending the server-state watch
    void load(const nlohmann::json& data) override;
    void update() override;      // the frame step, in its binding order
    void lateUpdate() override;  // the after-frame step: the camera group
    int lateUpdateOrder() const override { return AfterFrameOrder::kCameraGroup; }

    // The game scene's bring-up: content, runner, block generator, menus.
    platform::Routine StartScene();

    // Account operations. Forgets the account (and, when `hard`, the stored credentials and
    // the backend session), resets the player's records and fades to the scene "Login".
    void LogoutAccount(bool hard);
    // The backend's exit when the server state turns off: a soft logout.
    void ForceLogout() { LogoutAccount(false); }
    // After an account's deletion: the stored credentials go, then the scene "Login".
    platform::Routine SetMenuScene();
    // Sends the signed-in address a password-reset mail and opens the password-change page.
    void ChangePassword();
    void UpdateUsername(const std::string& newUsername);
    // The options' sound switches, each stored in the device settings at once.
    void CallSfxToggle(bool state);
    void CallMusicToggle(bool state);
    void CallVoiceToggle(bool state);
    void Call_UIButtonPress();
    // Rewrites the top bar's gold, gems and best distance from the record (after code changed
    // the totals directly).
    void SetMainMenuFadeScores();
    // Starts the bundle manager's unloading of every bundle it may unload.
    void UnloadAll();
    // Whether the game-over menu's Main Menu and Replay buttons take presses.
    void GameOverButtonsState(bool state);
    // Brings the friend companion in line with the equipped friend: made when one is worn
    // and none runs, removed when none is worn.
    platform::Routine UpdateFriendState();
    // Watches the server state with ForceLogout as the exit (at the end of the bring-up).
    void SubscribeServerExits();

    // Run lifecycle.
    void CallLoadGameProcess();
    platform::Routine LoadGameProcess();
    platform::Routine LoadAllZoneBundles();
    void StartGame();
    platform::Routine StartGameVoice();
    platform::Routine MovementStartWait();
    platform::Routine TobrinPositionSet();
    platform::Routine FriendPositionSet();
    void CreateHorde();
    void HordeCam();
    void PauseGame();
    platform::Routine PauseRemove();
    void PauseButtonState(bool state);
    void RestartGame();
    // From a run (pause or game over) back to the main menu: the run ends as a restart ends
    // it, the scene is set back without a new run, the run menus go and the main menus come.
    // Each call counts in `mainMenuReturns` (the window's recorder ends a session there).
    void ReturnMainMenu();
    platform::Routine ReturnMainMenuCo();
    int32_t mainMenuReturns = 0;
    // Refreshes the hub's friends marker: a friend request waits.
    platform::Routine FriendsWarningUpdate();
    platform::Routine RestartGameCo();
    void ResetGameScene();

    // Speed, distance and HUD counters.
    void CheckPlayerPosition();
    void IncrementGameVelocity();
    void UpdateMeters();
    void CheckZoneChange();
    void Call_Zone(const std::string& zone) { startRoutine(Zone(zone)); }
    platform::Routine Zone(std::string zone);
    platform::Routine HordeZombieJumpAnimation();
    void TakePerfect(int32_t number);
    platform::Routine PerfectAnim(float delay);
    void TakeCoin(int32_t value);
    void TakeGem(int32_t value);
    static std::string Digits4(int32_t val);
    static std::string Digits3(int32_t val);

    // Death and end of run.
    // Launches the death routine: revive at once, offer the revive menu, or end the run.
    void KillPlayer();
    platform::Routine ReviveTimer();
    void WatchVideo();
    void RevivePlayer(bool positions);
    platform::Routine InmortalTime();
    void EndGame();
    void RandomInterstitial();
    platform::Routine UpdateMaxDistanceSign();
    // A death (or the horde's catch) was reported and waits, once, for the game to go on:
    // every detector tests it first, so a death reported while paused is not counted again
    // each paused frame.
    bool DeathReported() const { return deathPending_ || catchPending_; }
    // The time scale the run goes on at when the in-game Play button is pressed: the catch's
    // or the power-up cinematic's slow motion while one plays, else 1.
    float PlayTimeScale() const;
    // The in-game Play button: hides its dim overlay and sets the game going again.
    void PlayPressed();

    static void registerType();

    static constexpr float kHordeStartSlower =
        2.9f;                                     // the horde starts this much slower than the run
    static constexpr float kReviveCountdown = 5;  // counted down by one fixed step per frame
    static constexpr float kReviveProtection = 0.5f;    // seconds of real time
    static constexpr float kReviveHordeLag = 8;         // units behind the back point
    static constexpr float kRevivePowerUpLeft = 0.01f;  // seconds left to a power-up on a revive
    static constexpr float kCatchTimeScale = 0.35f;
    static constexpr float kCatchRate = 3;      // per second of game time
    static constexpr float kCatchPause = 0.1f;  // seconds of game time between the halves
    static constexpr float kZoneBannerSeconds = 3;
    static constexpr float kFallMargin = 0.5f;
    static constexpr float kPerfectStagger = 0.15f;  // seconds of real time
    static constexpr float kPerfectFlightRate = 3;
    static constexpr int kUiLayer = 5;
    static constexpr platform::Color kPerfectCoinColor{1, 0.82f, 0.23f, 1};
    static constexpr const char* kWeeklyRecordingFile = "weekly_run.json";
    static constexpr float kStableTolerance =
        0.2f;  // the runner is stable this close to the front line
    static constexpr float kHordeSlow = 0.85f;
    static constexpr float kHordePress = 1.1f;
    static constexpr float kHordeChase = 2.0f;
    static constexpr float kHordeRush = 2.75f;
    static constexpr float kHordeNearMargin = 1.65f;
    static constexpr float kRunnerFinalDepth = -1.3f;
    static constexpr float kFriendFinalDepth = -0.5f;
    static constexpr float kDepthMoveSeconds = 3.0f;

private:
    platform::Routine killPlayerSteps();
    // Ends what belongs to the run being left (restart, return to the menu): its routines,
    // the revive menu and the shop, the death and catch flags, the flying bonus coins.
    void leaveRun();
    void payFlyingCoins();
    // Forgets the bonus coins still flying and removes their pictures.
    void dropFlyingCoins();
    bool deathPending_ = false;
    bool catchPending_ = false;
    bool loggingOut_ = false;             // a logout's fade is under way
    std::vector<Zombie*> zombieScratch_;  // the zombies updated this frame (storage kept)
    int32_t flyingCoins_ = 0;             // bonus coins of a perfect group still on their way
    uint32_t coinFlights_ = 0;            // bumped when the flying coins are paid or dropped
    std::vector<platform::Ref<platform::GameObject>> flyingCoinObjects_;
    void saveWeeklyRecording() const;
    platform::Routine depthMove(platform::Ref<platform::GameObject> who, float finalDepth,
                                bool friendCompanion);
    nlohmann::json pending_;
    std::string playerPrefabName_ = "TobrinRunner";
    std::string hordePrefabName_ = "Horde";
    std::string blockManagerName_ = "BlockManager";
    std::string friendPrefabName_ = "TobrinFriend";
    // The scene's backdrop, made from the "scene" bundle under the camera group.
    void createBackdrop();
    // The player's records tidied for the signed-in account and the coffin achievements
    // brought in line with the lifetime kills (the first steps of the bring-up).
    void tidyRecords();
    // What a run made from its bundles (the horde, the run menus, the blocks) goes before
    // those bundles are unloaded.
    void dropRunObjects(bool runMenus);
    void resolveReferences();
};

}  // namespace tobrin
