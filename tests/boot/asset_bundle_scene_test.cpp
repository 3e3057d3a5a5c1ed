/*
 * Runs bundle listing, loading and unloading through a real BundleStore inside an Engine that the
 * tests step by hand. The fixture writes two small archives, opens one and shuts the manager's
 * load and unload flags; its tests build their objects in code and read the list back as text. A
 * load shows its result after the engine is stepped, while an unload is checked straight after the
 * call. The last test does without the fixture and goes through the registered scene and its
 * buttons instead.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "boot/AssetBundle_Manager.h"
#include "boot/BundleSceneManager.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/io/Bundle.h"
#include "platform/io/Paths.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiText.h"
#include "platform/ui/UiToggle.h"
#include "tests/support/TestFolder.h"

using namespace platform;
using namespace tobrin;
namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// Two bundles, one of them a row template; the manager at level All with loading shut.
class BundleSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        Ui::registerTypes();
        folder = freshTestFolder("tobrin-bundle-scene");
        BundleArchive::Entries e;
        e["templates/Row.json"] = bytes(
            R"({"name": "Row", "children": [{"name": "Text", "components": [{"type": "UiText"}]}]})");
        e["templates/TobrinRunner.json"] = bytes(R"({"name": "TobrinRunner"})");
        // Both archives hold the same entries, so only the file name tells them apart in a test.
        for (const char* name : {"scene", "city"})
            ASSERT_TRUE(BundleArchive::write((folder / name).string(), e)) << name;
        engine = std::make_unique<Engine>();
        engine->scenes().createScene("Test");
        store = std::make_unique<BundleStore>(folder.string());
        // The engine gets a raw pointer while the fixture keeps ownership, so TearDown must take
        // the store out before destroying it.
        engine->addSystem(store.get());
        abm = GameObject::create("Asset Bundle Manager")->addComponent<AssetBundle_Manager>();
        abm->store = store.get();
        ASSERT_TRUE(store->openNow("scene"));
        abm->canLoadAssetBundle = abm->canUnloadAssetBundle = false;  // as at level All
    }
    void TearDown() override {
        // The flag is static and outlives the engine's objects; left set, it would lift the load
        // and unload limits in the next test.
        AssetBundle_Manager::bundleSceneOpen = false;
        engine->removeSystem(store.get());
        engine.reset();
        store.reset();
        fs::remove_all(folder);
    }
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        // A destroyed row can stay among the children until a later frame, so rows on their way
        // out are skipped; otherwise a bundle just unloaded would still be listed. The text sits
        // on a child of the row.
        for (size_t i = 0; i < list->childCount(); ++i)
            if (!list->child(i)->destroying())
                out.push_back(list->child(i)->getComponentInChildren<UiText>(true)->text);
        return out;
    }
    BundleSceneManager* open() {
        GameObject* g = GameObject::create("Bundle Scene");
        list = GameObject::create("List", g);
        UiText* caption = GameObject::create("Loading", g)->addComponent<UiText>();
        // The caption and the toggle start with wrong values on purpose, so that the test can see
        // the scene correct them in its first frame.
        caption->text = "left over";
        UiToggle* swap = GameObject::create("Toggle", g)->addComponent<UiToggle>();
        swap->setIsOn(true, false);
        auto* m = g->addComponent<BundleSceneManager>();
        m->textPrefab = abm->Load_GameObject_FromBundle("Row", "scene");
        m->container = list;
        m->loading = caption;
        m->toggle = swap;
        // The fields are wired before this first frame, since the component fills its list and
        // resets its widgets from them.
        engine->frame();
        return m;
    }

    fs::path folder;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<BundleStore> store;
    AssetBundle_Manager* abm = nullptr;
    GameObject* list = nullptr;
};

}  // namespace

TEST_F(BundleSceneTest, TheSceneListsLoadsAndUnloadsWhateverTheLevel) {
    BundleSceneManager* m = open();
    EXPECT_TRUE(AssetBundle_Manager::bundleSceneOpen);
    EXPECT_EQ(rows(), std::vector<std::string>{"scene"});
    EXPECT_EQ(m->loading->text, "");
    EXPECT_FALSE(m->toggle->isOn());  // unloading is shut
    RoutineHandle load = m->startRoutine(m->CallLoadBundle("City"));
    // The caption is set before a frame has run, so the routine does its first part inside
    // startRoutine. It keeps the spelling it was given, "City", while the row below reads "city".
    EXPECT_EQ(m->loading->text, "Loading City...");
    engine->frame();
    EXPECT_FALSE(load.running());
    EXPECT_EQ(m->loading->text, "");
    EXPECT_EQ(rows(), (std::vector<std::string>{"scene", "city"}));
    m->UnloadBundle("scene");
    EXPECT_EQ(rows(), std::vector<std::string>{"city"});
    m->ToggleSwap(true);
    EXPECT_TRUE(abm->canUnloadAssetBundle);
    // Leaving the scene ends its licence.
    GameObject::destroy(m->gameObject());
    engine->frame();
    EXPECT_FALSE(AssetBundle_Manager::bundleSceneOpen);
    // ToggleSwap(true) opened the flag above. With it shut again and the scene gone, the unload
    // must be refused and "city" stays.
    abm->canUnloadAssetBundle = false;
    abm->UnloadAssetBundle("city");
    EXPECT_TRUE(abm->GetBundle("city"));
}

TEST_F(BundleSceneTest, TheModelButtonWaitsForTheSceneBundleThenMakesTheHero) {
    store->unload("scene");
    BSManager* bs = GameObject::create("BSManager")->addComponent<BSManager>();
    bs->CallTobrinModel();
    // Three frames without the bundle must neither make the object nor drop the request; once the
    // bundle opens, two more frames are enough.
    engine->run(3);
    EXPECT_FALSE(GameObject::find("TobrinRunner"));
    ASSERT_TRUE(store->openNow("scene"));
    engine->run(2);
    GameObject* hero = GameObject::find("TobrinRunner");
    ASSERT_TRUE(hero);
    EXPECT_FLOAT_EQ(hero->transform().position().x, 0);
}

// The authored scene from the built "general" bundle: one button per bundle, wired.
TEST(BundleSceneAuthored, ItsButtonsLoadAndUnloadAndItsMessagesReachTheManagers) {
    Log::setQuiet(true);
    Ui::registerTypes();
    Paths::setStreamingAssets(std::string(TOBRIN_BIN_DIR) + "/StreamingAssets");
    Engine engine;
    BundleStore store(Paths::bundleFolder());
    engine.addSystem(&store);
    engine.scenes().createScene("Persistent");
    GameObject* keep = GameObject::create("Asset Bundle Manager");
    // The manager has to survive the loadScene call below, which replaces the current scene.
    engine.scenes().dontDestroyOnLoad(keep);
    auto* abm = keep->addComponent<AssetBundle_Manager>();
    abm->store = &store;
    ASSERT_TRUE(store.openNow("general"));
    BundleSceneManager::registerScene();
    engine.scenes().loadScene(BundleSceneManager::kSceneName);
    engine.run(2);
    BundleSceneManager* m = BundleSceneManager::instance.get();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->buttons.get(), nullptr);
    EXPECT_EQ(m->buttons->childCount(), abm->assetBundles.size());
    EXPECT_EQ(m->container->childCount(), store.loaded().size());
    GameObject* city = Ui::findObject(m->buttons.get(), "Bundle city");
    ASSERT_NE(city, nullptr);
    Ui::find<UiButton>(city, "Load")->click();
    engine.run(2);
    EXPECT_NE(abm->GetBundle("city"), nullptr);
    // Opened here so that ToggleSwap(false) below has a value to change.
    abm->canUnloadAssetBundle = true;
    Ui::find<UiButton>(city, "Unload")->click();
    EXPECT_EQ(abm->GetBundle("city"), nullptr);
    m->gameObject()->sendMessage("ToggleSwap", std::any(false));
    EXPECT_FALSE(abm->canUnloadAssetBundle);
    EXPECT_TRUE(m->gameObject()->getComponent<BSManager>());
    // Locals are destroyed in reverse order, the store before the engine, so the engine must let
    // go of it first.
    engine.removeSystem(&store);
}
