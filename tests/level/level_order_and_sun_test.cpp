#include "LevelFixture.h"
#include "platform/render/Light.h"
#include "player/PlayerController.h"

using namespace tobrin;
using platform::GameObject;

namespace {

class LevelOrderTest : public LevelTest {};

// Two blocks due in one frame right after a zone change: the transition waits for the new
// zone's bundle, the block after it for its template from that bundle. The transition still
// comes first.
TEST_F(LevelOrderTest, TheBlockAfterAZoneChangeWaitsForItsTransition) {
    BlockManager* b = makeGenerator(11);
    b->startRoutine(b->GenerateInitialBlocks());
    engine->frame();
    ASSERT_FALSE(store->get("park"));
    b->ChangeZone(Config::Zone::park);
    b->GenerateBlocks(2);
    for (int i = 0; i < 10; ++i)
        engine->frame();
    std::vector<std::string> names;
    for (size_t i = 0; i < blocks()->childCount(); ++i)
        names.push_back(blocks()->child(i)->name());
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names[names.size() - 2], "Transition");
    EXPECT_EQ(names.back().rfind("park-", 0), 0u) << names.back();
    // And each lies after the one before it.
    const float a = blocks()->child(names.size() - 2)->transform().position().x;
    const float c = blocks()->child(names.size() - 1)->transform().position().x;
    EXPECT_LT(a, c);
}

// Ten transitions passed at full speed: each dims the sun on entry and gives back, on exit,
// the light it had before, so the sun ends where it began.
TEST_F(LevelOrderTest, TheSunAfterTenTransitionsIsTheSunBefore) {
    GameObject* sunObject = GameObject::create("sun");
    platform::Light* sun = sunObject->addComponent<platform::Light>();
    sun->intensity = 0.9f;
    gm->sun = sun;
    GameObject* runner = GameObject::create("Runner");
    playerInstance.set(runner->addComponent<PlayerController>());
    platform::TemplateAsset* t = abm->Load_GameObject_FromBundle("Transition", "game");
    ASSERT_TRUE(t);
    for (int k = 0; k < 10; ++k)
        platform::Templates::instantiate(t, {40.0f * static_cast<float>(k) + 20, 0, 0}, {0, 0, 0});
    float lowest = sun->intensity;
    const float speed = 24;  // units per second, well above where the fades overlap
    for (float x = 0; x < 420; x += speed / 60.0f) {
        runner->transform().setPosition({x, 0, 0});
        engine->frame();
        lowest = std::min(lowest, sun->intensity);
    }
    for (int i = 0; i < 120; ++i)
        engine->frame();
    EXPECT_LT(lowest, 0.8f);  // it did dim
    EXPECT_FLOAT_EQ(sun->intensity, 0.9f);
}

// A transition removed while the sun is dimmed (the run restarts) gives the light back.
TEST_F(LevelOrderTest, ATransitionRemovedInTheDarkGivesTheLightBack) {
    GameObject* sunObject = GameObject::create("sun");
    platform::Light* sun = sunObject->addComponent<platform::Light>();
    sun->intensity = 1;
    gm->sun = sun;
    GameObject* runner = GameObject::create("Runner");
    playerInstance.set(runner->addComponent<PlayerController>());
    GameObject* t = platform::Templates::instantiate(
        abm->Load_GameObject_FromBundle("Transition", "game"), {20, 0, 0}, {0, 0, 0});
    runner->transform().setPosition({16, 0, 0});
    for (int i = 0; i < 90; ++i)
        engine->frame();
    EXPECT_NEAR(sun->intensity, 0.7f, 1e-4);
    GameObject::destroy(t);
    engine->frame();
    EXPECT_FLOAT_EQ(sun->intensity, 1);
}

}  // namespace
