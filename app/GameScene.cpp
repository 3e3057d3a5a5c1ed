#include "app/GameScene.h"

#include <nlohmann/json.hpp>

#include "boot/AssetBundle_Manager.h"
#include "core/CameraGroupTrack.h"
#include "core/DeadZone.h"
#include "core/GameManager.h"
#include "core/Shake.h"
#include "core/WordSprite.h"
#include "enemies/BatZombie.h"
#include "enemies/BombZombie.h"
#include "enemies/HordeInfo.h"
#include "enemies/Zombie.h"
#include "enemies/ZombieSpecial.h"
#include "level/AutoDestroy.h"
#include "level/Block.h"
#include "level/BlockManager.h"
#include "level/Coin.h"
#include "level/CoinContainer.h"
#include "level/CoinPhysics.h"
#include "level/CoinSpawnRepeat.h"
#include "level/GameItem.h"
#include "level/Obstacle.h"
#include "platform/base/JsonRead.h"
#include "platform/base/Log.h"
#include "platform/core/Layers.h"
#include "platform/core/Scene.h"
#include "platform/core/Template.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/AnimatorController.h"
#include "platform/render/ShapeRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRenderer.h"
#include "player/InputFrame_Manager.h"
#include "player/PlayerController.h"
#include "powerups/JetpackDog.h"
#include "powerups/PowerUpManager.h"
#include "powerups/Projectile.h"
#include "powerups/SamuraiDog.h"
#include "tools/Cheats_Manager.h"
#include "tools/TutorialManager.h"
#include "ui/HUD_Manager.h"

namespace tobrin {
using namespace platform;

void GameScene::registerComponentTypes() {
    ShapeRenderer::registerType();
    TextRenderer::registerType();
    WordSprite::registerType();
    Camera::registerType();
    registerPhysicsTypes();
    registerRenderDataTypes();
    GameManager::registerType();
    ComponentRegistry::add<CameraGroupTrack>("CameraGroupTrack");
    ComponentRegistry::add<Shake>("Shake");
    ComponentRegistry::add<DeadZone>("DeadZone");
    HordeInfo::registerType();
    Zombie::registerType();
    ZombieSpecial::registerType();
    BatZombie::registerType();
    BombZombie::registerType();
    PlayerController::registerType();
    ComponentRegistry::add<InputFrame_Manager>("InputFrame_Manager");
    PowerUpManager::registerType();
    TobrinFollower::registerType();
    JetpackDog::registerType();
    SamuraiDog::registerType();
    Projectile::registerType();
    GameItem::registerType();
    ComponentRegistry::add<TutorialManager>("TutorialManager");
    ComponentRegistry::add<Cheats_Manager>("Cheats_Manager");
    BlockManager::registerType();
    Block::registerType();
    Obstacle::registerType();
    Coin::registerType();
    CoinContainer::registerType();
    CoinPhysics::registerType();
    CoinSpawnRepeat::registerType();
    AutoDestroy::registerType();
    HUD_Manager::registerTypes();
}

void GameScene::registerScene() {
    SceneRegistry::add(kName, [](Scene&) {
        AssetBundle_Manager* abm = AssetBundle_Manager::instance.get();
        Bundle* bundle = (abm && abm->store) ? abm->store->openNow("scene") : nullptr;
        if (!bundle) {
            Log::error("GameScene: the \"scene\" bundle cannot be opened");
            return;
        }
        if (TextAsset* layers = bundle->load<TextAsset>("Layers"))
            Layers::load(platform::parseJson(layers->text));
        if (TextAsset* controllers = bundle->load<TextAsset>("AnimatorControllers")) {
            const auto list = platform::parseJson(controllers->text);
            if (list.is_array())
                for (const auto& c : list)
                    if (auto parsed = AnimatorController::parse(c))
                        AnimatorController::add(c.value("name", ""), parsed);
        }
        if (TemplateAsset* scene = bundle->load<TemplateAsset>("GameScene"))
            Templates::instantiate(scene->data);
        else
            Log::error("GameScene: no \"GameScene\" template in the scene bundle");
    });
}

}  // namespace tobrin
