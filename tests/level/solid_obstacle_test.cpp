#include <fstream>

#include <nlohmann/json.hpp>

#include "../core/RunFixture.h"
#include "level/Obstacle.h"
#include "platform/core/Template.h"

using namespace tobrin;
using platform::GameObject;

namespace {

// The first obstacle variant of a zone block as the content authors it.
nlohmann::json firstObstacle(const nlohmann::json& node) {
    for (const auto& c : node.value("components", nlohmann::json::array()))
        if (c.value("type", "") == "Obstacle")
            return node;
    for (const auto& child : node.value("children", nlohmann::json::array()))
        if (nlohmann::json found = firstObstacle(child); !found.is_null())
            return found;
    return nullptr;
}

class SolidObstacleTest : public RunTest {
protected:
    // Lets the run get going.
    void runAheadOfTheHorde() {
        for (int i = 0; i < 150; ++i)
            engine->frame();
        // The horde smashes what it reaches: here it only takes the runner.
        group()->obstacleLayer = platform::LayerMask::of({8});
    }
    // An obstacle of the city's first block, standing on the floor `ahead` units before the
    // runner.
    Obstacle* placeObstacle(float ahead) {
        std::ifstream in(std::string(TOBRIN_SOURCE_DIR) + "/content/city/templates/city-1.json");
        nlohmann::json block = nlohmann::json::parse(in);
        nlohmann::json o = firstObstacle(block);
        EXPECT_FALSE(o.is_null());
        o["active"] = true;
        GameObject* g = platform::Templates::instantiate(o, {runnerX() + ahead, 0, 0}, {0, 0, 0});
        return g ? g->getComponent<Obstacle>() : nullptr;
    }
};

TEST_F(SolidObstacleTest, ARunnerWhoDoesNotJumpIsHeldUpUntilTheObstacleBreaks) {
    ASSERT_GT(runUntilInGame(), 0);
    runAheadOfTheHorde();
    Obstacle* o = placeObstacle(2.5f);
    ASSERT_TRUE(o);
    ASSERT_TRUE(o->solid) << "the content's obstacles have a solid part";
    const float at = o->transform().position().x;
    for (int i = 0; i < 30; ++i)
        engine->frame();
    EXPECT_LT(runnerX(), at - 0.3f) << "he ran through the obstacle";
    EXPECT_GT(runnerX(), at - 1.5f) << "he never reached it";
    // Once broken (here as the horde or a destroyer form would) it holds nobody.
    o->Impact();
    EXPECT_FALSE(o->solid->enabled());
    for (int i = 0; i < 15; ++i)
        engine->frame();
    EXPECT_GT(runnerX(), at + 0.5f);
}

TEST_F(SolidObstacleTest, AJumpClearsIt) {
    ASSERT_GT(runUntilInGame(), 0);
    runAheadOfTheHorde();
    Obstacle* o = placeObstacle(4.0f);
    ASSERT_TRUE(o);
    const float at = o->transform().position().x;
    keys->press(platform::Key::N);
    for (int i = 0; i < 20; ++i)
        engine->frame();
    keys->release(platform::Key::N);
    for (int i = 0; i < 60; ++i)
        engine->frame();
    EXPECT_GT(runnerX(), at + 1);
    EXPECT_FALSE(o->Impacted());
}

}  // namespace
