#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/GameScene.h"
#include "audio/SoundManager.h"
#include "boot/AssetBundle_Manager.h"
#include "core/CameraGroupTrack.h"
#include "core/GameManager.h"
#include "economy/AchievementsManager.h"
#include "enemies/HordeInfo.h"
#include "level/Block.h"
#include "level/BlockManager.h"
#include "level/SeedManager.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/core/Engine.h"
#include "platform/core/Layers.h"
#include "platform/core/Template.h"
#include "platform/io/Bundle.h"
#include "platform/io/Paths.h"
#include "platform/ui/Ui.h"
#include "player/PlayerController.h"
#include "powerups/PowerUpManager.h"
#include "tests/support/CallRecorder.h"
#include "tests/support/ScopedInstance.h"
#include "tools/TutorialManager.h"

// The level generator on the packed zone bundles, without the rest of the game: a run
// manager that never wakes (its fields only), the bundle manager and the "BlockManager"
// template of the scene bundle.
class LevelTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Log::setQuiet(true);
        platform::Layers::reset();
        platform::Paths::setStreamingAssets(std::string(TOBRIN_BIN_DIR) + "/StreamingAssets");
        tobrin::GameScene::registerComponentTypes();
        platform::Ui::registerTypes();
        engine = std::make_unique<platform::Engine>();
        engine->scenes().createScene("Level");
        store = std::make_unique<platform::BundleStore>(platform::Paths::bundleFolder());
        engine->addSystem(store.get());
        for (const char* b : {"scene", "city", "game"})
            ASSERT_TRUE(store->openNow(b)) << b;
        platform::GameObject* managers = platform::GameObject::create("Managers");
        abm = managers->addComponent<tobrin::AssetBundle_Manager>();
        abm->store = store.get();
        abmInstance.set(abm);
        platform::GameObject* run = platform::GameObject::create("Run");
        run->setActive(false);
        gm = run->addComponent<tobrin::GameManager>();
        gmInstance.set(gm);
        // The horde's record of zombie looks and special-zombie templates (no figures).
        horde = platform::GameObject::create("Horde")->addComponent<tobrin::HordeInfo>();
    }
    void TearDown() override {
        engine.reset();
        store.reset();
        platform::Layers::reset();
    }
    // The scene's block generator, its streams seeded with `seed`.
    tobrin::BlockManager* makeGenerator(int32_t seed) {
        platform::TemplateAsset* t = abm->Load_GameObject_FromBundle("BlockManager", "scene");
        EXPECT_TRUE(t);
        platform::GameObject* g = platform::Templates::instantiate(t, {0, 0, 0}, {0, 0, 0});
        tobrin::BlockManager* b = g->getComponent<tobrin::BlockManager>();
        platform::Random::global().initState(seed);
        return b;
    }
    tobrin::SeedManager* seeds() const { return tobrin::SeedManager::instance.get(); }
    // Fills a stream with these values from its start.
    void setStream(const std::string& name, std::vector<int32_t> values) {
        tobrin::SeedProperty* p = seeds()->GetClassByName(name);
        ASSERT_TRUE(p) << name;
        p->indexList = std::move(values);
        p->Rewind();
    }
    int32_t nextRaw(const std::string& name) { return seeds()->GetClassByName(name)->Get(); }
    platform::GameObject* blocks() const {
        return tobrin::BlockManager::instance->blockContainer.get();
    }
    // A zone block of the city bundle, made under "$Blocks" without its first frame.
    tobrin::Block* cityBlock(int number) {
        platform::TemplateAsset* t =
            abm->Load_GameObject_FromBundle("city-" + std::to_string(number), "city");
        EXPECT_TRUE(t);
        platform::GameObject* g =
            platform::Templates::instantiate(t, {100, 0, 0}, {0, 0, 0}, blocks());
        return g->getComponent<tobrin::Block>();
    }

    CallRecorder record;  // what the stand-ins were asked for
    std::unique_ptr<platform::Engine> engine;
    std::unique_ptr<platform::BundleStore> store;
    tobrin::AssetBundle_Manager* abm = nullptr;
    tobrin::GameManager* gm = nullptr;
    tobrin::HordeInfo* horde = nullptr;
    // The managers a test sets by hand go back to what they were when the test ends.
    ScopedInstance<tobrin::AssetBundle_Manager> abmInstance;
    ScopedInstance<tobrin::GameManager> gmInstance;
    ScopedInstance<tobrin::HordeInfo> hordeInstance;
    ScopedInstance<tobrin::PlayerController> playerInstance;
    ScopedInstance<tobrin::PowerUpManager> powerUpsInstance;
    ScopedInstance<tobrin::TutorialManager> tutorialInstance;
    ScopedInstance<tobrin::SoundManager> soundsInstance;
    ScopedInstance<tobrin::AchievementsManager> achievementsInstance;
    ScopedInstance<tobrin::CameraGroupTrack> cameraGroupInstance;
};
