/*
 * Checks how scenes replace or join each other, and how log text is masked. Scene builders are
 * registered by name, and a load request takes effect in the next frame, so the test runs one
 * after each request before looking for the objects. The log test needs no engine and reads the
 * captured output.
 */
#include "EngineFixture.h"
#include "platform/base/Log.h"
#include "platform/core/Scene.h"
#include "tests/support/RedactCases.h"

using namespace platform;

TEST_F(EngineTest, SingleAndAdditiveSceneLoadsWithKeptObjects) {
    SceneRegistry::add("Persistent", [](Scene&) { GameObject::create("DataManager"); });
    SceneRegistry::add("GameScene", [](Scene&) { GameObject::create("GameManager"); });
    SceneRegistry::add("Login", [](Scene&) { GameObject::create("LoginPanel"); });

    auto op = engine->scenes().loadSceneAsync("Persistent", SceneManager::LoadMode::Single);
    EXPECT_FALSE(op->isDone());
    engine->frame();
    EXPECT_TRUE(op->isDone());
    GameObject* data = GameObject::find("DataManager");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(engine->scenes().activeScene()->name(), "Persistent");
    // From here the object no longer depends on its scene; the single load of Login below would
    // otherwise remove it.
    engine->scenes().dontDestroyOnLoad(data);

    engine->scenes().loadScene("GameScene", SceneManager::LoadMode::Additive);
    engine->frame();
    EXPECT_EQ(engine->scenes().loadedScenes().size(), 2u);
    EXPECT_EQ(engine->scenes().activeScene()->name(), "Persistent")
        << "additive loads keep the active scene";
    engine->scenes().setActiveScene(engine->scenes().getSceneByName("GameScene"));

    engine->scenes().loadScene("Login");
    engine->frame();
    EXPECT_EQ(GameObject::find("GameManager"), nullptr);
    EXPECT_NE(GameObject::find("LoginPanel"), nullptr);
    EXPECT_EQ(GameObject::find("DataManager"), data) << "kept objects survive single loads";
    // Login alone is counted: the kept object does not hold its old scene in the list.
    EXPECT_EQ(engine->scenes().loadedScenes().size(), 1u);

    auto un = engine->scenes().unloadSceneAsync("Login");
    engine->frame();
    EXPECT_TRUE(un->isDone());
    EXPECT_EQ(GameObject::find("LoginPanel"), nullptr);

    Log::setCapture(true);
    auto bad = engine->scenes().loadSceneAsync("Nowhere", SceneManager::LoadMode::Single);
    Log::setCapture(false);
    // An unknown name finishes at once, with no frame run, so a caller waiting on the operation is
    // not left hanging.
    EXPECT_TRUE(bad->isDone());
    EXPECT_NE(Log::captured().find("scene not found: Nowhere"), std::string::npos);
    Log::clearCaptured();
}

TEST(Log, SecretsAreMaskedOnTheWayOut) {
    for (const RedactCase& c : redactCases())
        EXPECT_EQ(Log::redact(c.in), c.out) << c.in;
    Log::setQuiet(true);
    Log::setCapture(true);
    Log::error("sign-in failed for token=abcdef");
    Log::setCapture(false);
    // The match is exact, so it covers the level prefix and line end and shows that the captured
    // copy is masked too.
    EXPECT_EQ(Log::captured(), "[error] sign-in failed for token=***\n");
    Log::clearCaptured();
}
