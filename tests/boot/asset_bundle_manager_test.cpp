/*
 * Tests how a manager chooses, loads and unloads asset bundles, using small archives written to a
 * temporary folder. Device kind and memory size are set by hand, and from them the manager picks a
 * level that decides what start-up keeps in memory. Loading and unloading are routines that
 * advance only while the engine runs frames, so the tests start one, step the engine until it ends
 * and then look at the store. Device, level choice and scene flag are static and outlive a test,
 * which is why the fixture puts them back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "boot/AssetBundle_Manager.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Template.h"
#include "platform/io/Bundle.h"
#include "platform/io/Paths.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/ShapeRenderer.h"
#include "platform/ui/UiImage.h"
#include "services/DataManager.h"
#include "tests/support/TestFolder.h"

using namespace platform;
using namespace tobrin;
namespace fs = std::filesystem;

namespace {

using Level = AssetBundle_Manager::BundleLoadLevel;

std::vector<uint8_t> bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// The size, the component and the child are what the instance test looks for later, to see that a
// crate is still whole.
const char* kCrate = R"({
  "name": "Crate", "position": [1, 2, 0],
  "components": [{ "type": "ShapeRenderer", "shape": "circle", "size": [2, 3], "color": "#6b8e23" }],
  "children": [{ "name": "Lid", "position": [0, 1, 0] }]
})";

// A few small bundles in a folder of the test's own, and a manager over them.
class AssetBundleManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        deviceBefore = DataManager::GetDevice();
        folder = freshTestFolder("tobrin-abm");
        // Registered before any template is instantiated, because the crate names this component
        // type by its text.
        ShapeRenderer::registerType();
        for (const char* name : {"general", "city", "park", "menu"}) {
            BundleArchive::Entries e;
            e["templates/Crate.json"] = bytes(kCrate);
            e["sprites/Magnet.png"] = bytes("\x89PNG");
            ASSERT_TRUE(BundleArchive::write((folder / name).string(), e)) << name;
        }
        // The engine and a scene come first, as the game object made below needs them, and the
        // store has to exist before the manager is pointed at it.
        engine = std::make_unique<Engine>();
        engine->scenes().createScene("Test");
        store = std::make_unique<BundleStore>(folder.string());
        engine->addSystem(store.get());
        abm = GameObject::create("Asset Bundle Manager")->addComponent<AssetBundle_Manager>();
        abm->store = store.get();
        abm->assetBundles = {"general", "city", "park", "menu", "fair"};  // "fair": no file
    }
    void TearDown() override {
        AssetBundle_Manager::chooseLevelAtBoot = false;
        AssetBundle_Manager::bundleSceneOpen = false;
        DataManager::SetDevice(deviceBefore);
        // The store is taken out of the engine while both are alive, and the engine goes before
        // the store because its manager still points at it.
        engine->removeSystem(store.get());
        engine.reset();
        store.reset();
        fs::remove_all(folder);
    }
    // Frames until the routine ends (a bound keeps a fault from hanging the test).
    int runUntil(const RoutineHandle& r, int limit = 600) {
        // Returns the number of frames used. Reaching the limit means that the routine did not
        // end, so callers either expect fewer than 600 or an exact count.
        int n = 0;
        while (r.running() && n < limit) {
            engine->frame();
            ++n;
        }
        return n;
    }
    // For the start-up that the manager begins by itself, where the test has no handle to watch.
    int runUntilBooted(int limit = 600) {
        int n = 0;
        while (!abm->assetBundleManagerAwakeEnded && n < limit) {
            engine->frame();
            ++n;
        }
        return n;
    }

    DataManager::Device deviceBefore = DataManager::Device::Windows;
    fs::path folder;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<BundleStore> store;
    // Owned by its game object and so by the engine; it must not be used after the engine is
    // reset.
    AssetBundle_Manager* abm = nullptr;
};

}  // namespace

TEST_F(AssetBundleManagerTest, TheLevelFollowsTheDeviceAndItsMemoryWithTheMargin) {
    using D = DataManager::Device;
    struct Case {
        D device;
        int64_t megabytes;
        float percent;
        bool add;
        Level level;
    };
    const Case cases[] = {
        // 1, 2, 4 and 8 GiB with a margin of 10 %: Android needs 2,750 MB for All and
        // 1,485 for Zones; an iPhone 2,200 and 1,100.
        {D::Android, 1024, 10, true, Level::None},
        {D::Android, 2048, 10, true, Level::Zones},
        {D::Android, 4096, 10, true, Level::All},
        {D::Android, 8192, 10, true, Level::All},
        {D::IPhone, 1024, 10, true, Level::None},
        {D::IPhone, 2048, 10, true, Level::Zones},
        {D::IPhone, 4096, 10, true, Level::All},
        {D::IPhone, 8192, 10, true, Level::All},
        {D::Windows, 1024, 10, true, Level::All},
        // On either side of a threshold with its margin.
        {D::Android, 2700, 10, true, Level::Zones},
        {D::Android, 2750, 10, true, Level::All},
        {D::Android, 2800, 10, true, Level::All},
        {D::Android, 1400, 0, true, Level::Zones},
        {D::Android, 1300, 0, true, Level::None},
        // A lowered threshold: 2,500 - 10 % = 2,250.
        {D::Android, 2300, 10, false, Level::All},
        {D::Android, 2200, 10, false, Level::Zones},
    };
    // Without the margin, Android's thresholds are 2,500 and 1,350 MB: 2,750 and 1,485 are these
    // plus 10 %. So 2,700 gives Zones and exactly 2,750 gives All. At 0 %, 1,400 reaches 1,350 and
    // 1,300 does not. An iPhone with 1,024 MB would pass the bare 1,000 but not 1,100. Windows
    // gets All even with 1,024.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.device)) + " " +
                     std::to_string(c.megabytes) + " MB " + std::to_string(c.percent) +
                     (c.add ? "+" : "-"));
        DataManager::SetDevice(c.device);
        abm->memoryOverrideMegabytes = c.megabytes;
        abm->calculationPercent = c.percent;
        abm->addPercent = c.add;
        EXPECT_EQ(abm->ChooseLoadLevel(), c.level);
    }
    // A device of no known kind keeps the level it has.
    DataManager::SetDevice(D::Unknown);
    // Zones is set first because it is not the value a new manager has, so a fall back to the
    // default would show.
    abm->bundleLoadLevel = Level::Zones;
    EXPECT_EQ(abm->ChooseLoadLevel(), Level::Zones);
}

TEST_F(AssetBundleManagerTest, StartUpAtEachLevelLoadsWhatTheLevelKeeps) {
    struct Case {
        int64_t megabytes;
        Level level;
        bool keepZones;
        size_t loaded;  // bundles in memory after start-up
        bool canLoad;
    };
    // At None and Zones only "general" is loaded at start; the two differ in whether zones are
    // kept afterwards. At All the count is 4 of the 5 listed, as "fair" has no file.
    const Case cases[] = {
        {1024, Level::None, false, 1, true},
        {2048, Level::Zones, true, 1, true},
        {4096, Level::All, false, 4, false},  // every bundle with a file; then nothing more
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.megabytes);
        // The same manager starts up three times, so what the last run left has to be undone by
        // hand: its loaded bundles, the two permissions that All switches off, and the flag that
        // start-up has ended.
        store->unloadAll();
        abm->canLoadAssetBundle = abm->canUnloadAssetBundle = true;
        abm->assetBundleManagerAwakeEnded = false;
        DataManager::SetDevice(DataManager::Device::Android);
        abm->memoryOverrideMegabytes = c.megabytes;
        abm->calculationPercent = 10;
        RoutineHandle boot = abm->startRoutine(abm->LoadStartBundles());
        EXPECT_LT(runUntil(boot), 600);
        EXPECT_TRUE(abm->assetBundleManagerAwakeEnded);
        EXPECT_EQ(abm->bundleLoadLevel, c.level);
        EXPECT_EQ(abm->keepAllGameZonesLoaded, c.keepZones);
        EXPECT_EQ(store->loaded().size(), c.loaded);
        EXPECT_TRUE(store->get("general"));
        EXPECT_EQ(abm->canLoadAssetBundle, c.canLoad);
        EXPECT_EQ(abm->canUnloadAssetBundle, c.canLoad);
    }
}

TEST_F(AssetBundleManagerTest, AtLevelAllNothingUnloadsOutsideTheBundleScene) {
    DataManager::SetDevice(DataManager::Device::Windows);
    // Set before the first frame, because the manager's own start-up reads it.
    AssetBundle_Manager::chooseLevelAtBoot = true;
    EXPECT_LT(runUntilBooted(), 600);
    ASSERT_EQ(abm->bundleLoadLevel, Level::All);
    ASSERT_EQ(store->loaded().size(), 4u);
    // The call is ignored, not reported: at this level the bundle just stays.
    abm->UnloadAssetBundle("City");
    EXPECT_TRUE(abm->GetBundle("city"));
    RoutineHandle all = abm->startRoutine(abm->UnloadAll());
    EXPECT_FALSE(all.running());  // ends at once
    EXPECT_EQ(store->loaded().size(), 4u);
    // The development scene may do both.
    AssetBundle_Manager::bundleSceneOpen = true;
    // With the scene flag set, the same call works, and names match in any case.
    abm->UnloadAssetBundle("CITY");
    EXPECT_FALSE(abm->GetBundle("city"));
    RoutineHandle load = abm->startRoutine(abm->LoadExampleBundle("City"));
    runUntil(load);
    EXPECT_TRUE(abm->GetBundle("city"));
    all = abm->startRoutine(abm->UnloadAll());
    // "city" has just been loaded again, so four bundles are open and it takes four frames.
    EXPECT_EQ(runUntil(all), 4);  // one bundle a frame
    EXPECT_TRUE(store->loaded().empty());
}

TEST_F(AssetBundleManagerTest, WithoutChoosingStartUpEndsInTheFirstFrameAndKeepsTheLevel) {
    DataManager::SetDevice(DataManager::Device::Android);
    // 512 MB lies below Android's lowest threshold, so a level chosen by mistake would be None and
    // not the All expected below.
    abm->memoryOverrideMegabytes = 512;  // would be None if chosen
    EXPECT_EQ(runUntilBooted(), 1);
    EXPECT_EQ(abm->bundleLoadLevel, Level::All);
    EXPECT_FALSE(abm->keepAllGameZonesLoaded);
    EXPECT_TRUE(abm->canLoadAssetBundle);
    ASSERT_EQ(store->loaded().size(), 1u);
    EXPECT_TRUE(store->get("general"));
}

TEST_F(AssetBundleManagerTest, ABundleLoadsOnceByAnyCaseAndAssetsComeByNameAndType) {
    RoutineHandle a = abm->startRoutine(abm->LoadExampleBundle("City"));
    // Started before the first request has had a frame to finish, under another spelling. Both
    // must end with the one bundle, or the count below would be 3.
    RoutineHandle b = abm->startRoutine(abm->LoadExampleBundle("city"));
    EXPECT_EQ(runUntil(a), 1);  // completes at the next frame
    runUntil(b);
    EXPECT_EQ(store->loaded().size(), 2u);  // "general", opened at start, and "city" once
    EXPECT_EQ(abm->GetBundle("CITY"), abm->GetBundle("city"));
    EXPECT_TRUE(abm->Load_GameObject_FromBundle("crate", "City"));
    EXPECT_TRUE(abm->Load_Sprite_FromBundle("Magnet", "city"));
    EXPECT_FALSE(abm->Load_Sprite_FromBundle("Crate", "city"));      // a template, not a picture
    EXPECT_FALSE(abm->Load_GameObject_FromBundle("Crate", "park"));  // not loaded
    // A bundle without a file leaves the list as it was.
    RoutineHandle missing = abm->startRoutine(abm->LoadExampleBundle("fair"));
    runUntil(missing);
    EXPECT_FALSE(abm->GetBundle("fair"));
    // A failed load still ends its routine and adds no entry to the store.
    EXPECT_EQ(store->loaded().size(), 2u);
}

TEST_F(AssetBundleManagerTest, InstancesOfAnUnloadedBundleLiveOn) {
    RoutineHandle load = abm->startRoutine(abm->LoadExampleBundle("city"));
    runUntil(load);
    // This handle does not keep the asset alive: it turns false once the bundle is unloaded. The
    // raw pointer from the manager would give no such sign.
    Ref<TemplateAsset> asset(abm->Load_GameObject_FromBundle("Crate", "city"));
    ASSERT_TRUE(asset);
    GameObject* crate = Templates::instantiate(asset.get(), Vec3{5, 0, 0}, Vec3{}, nullptr);
    ASSERT_TRUE(crate);
    Ref<GameObject> kept(crate);
    abm->UnloadAssetBundle("City");
    EXPECT_FALSE(abm->GetBundle("city"));
    EXPECT_FALSE(asset);  // the bundle's own asset is gone with it
    // A few frames pass before the crate is examined, so that an instance wrongly tied to its
    // bundle has time to fall apart.
    engine->run(5);
    ASSERT_TRUE(kept);
    ShapeRenderer* shape = kept->getComponent<ShapeRenderer>();
    ASSERT_TRUE(shape);
    EXPECT_FLOAT_EQ(shape->size.y, 3);
    ASSERT_TRUE(kept->findChild("Lid"));
    // A second instance from the bundle opened again is whole too.
    load = abm->startRoutine(abm->LoadExampleBundle("city"));
    runUntil(load);
    // The template has to be fetched again, since the earlier one went with the first loading of
    // the bundle.
    GameObject* again = Templates::instantiate(abm->Load_GameObject_FromBundle("Crate", "city"),
                                               Vec3{}, Vec3{}, nullptr);
    ASSERT_TRUE(again && again->getComponent<ShapeRenderer>());
    GameObject::destroy(kept.get());
    // Frames are run after the destroy call, before the handle is checked. The second crate must
    // then still have its renderer, which shows that the two share nothing that went with the
    // first.
    engine->run(2);
    EXPECT_FALSE(kept);
    EXPECT_TRUE(again->getComponent<ShapeRenderer>());
}

TEST_F(AssetBundleManagerTest, PicturesComeFromTheGeneralBundle) {
    RoutineHandle load = abm->startRoutine(abm->LoadExampleBundle("general"));
    runUntil(load);
    UiImage* image = GameObject::create("Icon")->addComponent<UiImage>();
    image->spriteName = "Magnet";
    // Red, green and blue differ from 1 so that the reset to white can be seen, while the alpha of
    // 0.5 has to be kept.
    image->color = Color{0.2f, 0.1f, 0.3f, 0.5f};
    EXPECT_TRUE(abm->PictureFromGeneral(image));
    EXPECT_EQ(image->color.r, 1);
    EXPECT_EQ(image->color.a, 0.5f);
    EXPECT_EQ(image->sprite(), abm->Load_Sprite_FromBundle("Magnet", "general"));
    UiImage* other = GameObject::create("Other")->addComponent<UiImage>();
    other->spriteName = "No Such Power-Up";
    // A name the bundle does not have gives false, and so does a null image, so callers may pass
    // either.
    EXPECT_FALSE(abm->PictureFromGeneral(other));
    EXPECT_FALSE(abm->PictureFromGeneral(nullptr));
}

TEST_F(AssetBundleManagerTest, StartUpLowersTheStoredQualityToTheDevicesNeverRaisesIt) {
    // The data folder is moved into the test's own, so that settings saved here do not touch real
    // ones.
    Paths::setDataFolder((folder / "data").string());
    DataManager* data = GameObject::create("DataManager")->addComponent<DataManager>();
    DataManager::SetDevice(DataManager::Device::Android);
    abm->memoryOverrideMegabytes = 1500;  // quality class 1
    struct Case {
        int32_t stored;
        int32_t after;
    };
    // The result is the lower of the stored quality and the device's class 1: 3 comes down to 1,
    // while 0 stays, as a player may have chosen less than the device can do.
    for (const Case c : {Case{3, 1}, Case{0, 0}}) {
        SCOPED_TRACE(c.stored);
        data->localData.qualitySettings = c.stored;
        RoutineHandle boot = abm->startRoutine(abm->LoadStartBundles());
        runUntil(boot);
        EXPECT_EQ(data->localData.qualitySettings, c.after);
        EXPECT_EQ(QualitySettings::level(), c.after);
    }
    // The level is global, so it is put back for the tests that follow.
    QualitySettings::reset();
}
