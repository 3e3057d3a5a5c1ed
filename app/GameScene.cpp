/*
 * Tells the engine which component types exist and how to build the game's scene. Types are
 * registered folder by folder; the scene registration adds the title screen, in development builds
 * one more scene, and a callback for the main one. That callback does its work when it is called,
 * not at registration, and reads its data from the "scene" bundle. It hands over layers, animation
 * controllers and store texts first and creates the objects last, so that what wakes with them
 * finds that data in place.
 */
#include "app/GameScene.h"

#include <nlohmann/json.hpp>

#include "audio/Registration.h"
#include "boot/AssetBundle_Manager.h"
#include "boot/BundleSceneManager.h"
#include "boot/Registration.h"
#include "core/Registration.h"
#include "economy/Registration.h"
#include "economy/StoreManager.h"
#include "enemies/Registration.h"
#include "haptics/Registration.h"
#include "level/Registration.h"
#include "platform/Registration.h"
#include "platform/base/JsonRead.h"
#include "platform/base/Log.h"
#include "platform/core/Layers.h"
#include "platform/core/Scene.h"
#include "platform/core/Template.h"
#include "platform/render/AnimatorController.h"
#include "player/Registration.h"
#include "powerups/Registration.h"
#include "services/BuildFlags.h"
#include "services/FirebaseManager.h"
#include "services/Registration.h"
#include "tools/Registration.h"
#include "ui/IntroManager.h"
#include "ui/Registration.h"

namespace tobrin {
using namespace platform;

void GameScene::registerComponentTypes() {
    // Explicit calls, one per folder: a registration that registered itself from a static
    // object in a static library could be dropped by the linker.
    RegisterPlatformTypes();
    RegisterCoreTypes();
    RegisterPlayerTypes();
    RegisterLevelTypes();
    RegisterEnemiesTypes();
    RegisterPowerUpsTypes();
    RegisterEconomyTypes();
    RegisterServicesTypes();
    RegisterBootTypes();
    RegisterUiTypes();
    RegisterAudioTypes();
    RegisterHapticsTypes();
    RegisterToolsTypes();
}

void GameScene::registerScene() {
    // Where a logout lands: the title screen that signs in again.
    IntroManager::registerScene();
    // Where kDevelopmentBuild is false, this scene is not registered at all.
    if constexpr (kDevelopmentBuild)
        BundleSceneManager::registerScene();
    SceneRegistry::add(kName, [](Scene&) {
        AssetBundle_Manager* abm = AssetBundle_Manager::instance.get();
        Bundle* bundle = (abm && abm->store) ? abm->store->openNow("scene") : nullptr;
        // Without the bundle there is nothing to build from, so the callback gives up; the checks
        // further down let loading go on.
        if (!bundle) {
            Log::error("GameScene: the \"scene\" bundle cannot be opened");
            return;
        }
        // The user-name rules of the account screens.
        if (FirebaseManager* backend = FirebaseManager::instance.get())
            backend->LoadUsernameRules();
        if (TextAsset* layers = bundle->load<TextAsset>("Layers"))
            Layers::load(platform::parseJson(layers->text));
        if (TextAsset* controllers = bundle->load<TextAsset>("AnimatorControllers")) {
            // An entry whose parse gives null is skipped, and a document that is not an array adds
            // no controllers.
            const auto list = platform::parseJson(controllers->text);
            if (list.is_array())
                for (const auto& c : list)
                    if (auto parsed = AnimatorController::parse(c))
                        AnimatorController::add(c.value("name", ""), parsed);
        }
        // The store's catalogue and hat placements wake with the scene's store.
        StoreManager::bundles = abm->store;
        // These are static fields, so they can be filled before a StoreManager object exists.
        if (TextAsset* catalogue = bundle->load<TextAsset>("StoreCatalogue"))
            StoreManager::catalogueText = catalogue->text;
        else
            Log::error("GameScene: no \"StoreCatalogue\" in the scene bundle");
        if (TextAsset* hats = bundle->load<TextAsset>("Hat Info"))
            StoreManager::hatInfoText = hats->text;
        else
            Log::error("GameScene: no \"Hat Info\" in the scene bundle");
        // This must stay the last step: objects created here may read the layers, controllers and
        // store texts set above.
        if (TemplateAsset* scene = bundle->load<TemplateAsset>("GameScene"))
            Templates::instantiate(scene->data);
        else
            Log::error("GameScene: no \"GameScene\" template in the scene bundle");
    });
}

}  // namespace tobrin
