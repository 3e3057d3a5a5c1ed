/*
 * Decides how many content bundles to hold in memory, and opens, serves and closes them through a
 * store that the program supplies. start() either opens "general" at once and finishes, or runs
 * LoadStartBundles, which loads "general", picks a level, loads the whole list at level All and
 * caps the quality. The flags canLoadAssetBundle and canUnloadAssetBundle gate later loads and
 * unloads; the full start-up load clears both. Names passed in by callers are lowercased before
 * they reach the store, and a load or unload request ends by refreshing the development list.
 */
#include "boot/AssetBundle_Manager.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "boot/SceneController.h"
#include "platform/base/Log.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/SingleInstance.h"
#include "platform/core/Template.h"
#include "platform/render/QualitySettings.h"
#include "platform/system/SystemInfo.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"
#include "services/DataManager.h"

namespace tobrin {
using namespace platform;

namespace {
// Every bundle the game has, in the order they load when all are loaded at start-up.
const char* const kAllBundles[] = {"general",      "cutscene", "menu",  "game",     "scene",
                                   "achievements", "city",     "park",  "cemetery", "industrial",
                                   "military",     "intro",    "avatar"};
constexpr float kMessageSeconds = 1.5f;
constexpr float kBarPause = 0.1f;  // real seconds, so that the bar's last state shows
}  // namespace

void AssetBundle_Manager::awake() {
    platform::claimInstance(instance, this, platform::InstancePolicy::Overwrite);
    // A list that is already filled is kept; the built-in one only replaces an empty list.
    if (assetBundles.empty())
        assetBundles.assign(std::begin(kAllBundles), std::end(kAllBundles));
}

// At start rather than awake: the program hands the manager its store once it is created.
void AssetBundle_Manager::start() {
    if (!chooseLevelAtBoot) {
        // The same on every machine: no level chosen, nothing waited for.
        std::error_code ec;
        // With the error code passed in, a failed lookup counts as "not there" instead of
        // throwing, so start-up still reaches the flag below.
        if (store && std::filesystem::exists(store->folder() + "/general", ec))
            store->openNow("general");
        assetBundleManagerAwakeEnded = true;
        return;
    }
    startRoutine(LoadStartBundles());
}

void AssetBundle_Manager::load(const nlohmann::json& data) {
    Component::load(data);
    platform::Fields f(data);
    f.get("calculationPercent", calculationPercent);
    f.get("addPercent", addPercent);
    f.get("assetBundles", assetBundles);
}

// With calculationPercent 10, a value of 2000 becomes 2200 when addPercent is set and 1800 when it
// is clear; at 0 percent it is unchanged.
float AssetBundle_Manager::GetPercent(float value) const {
    const float margin = value * calculationPercent / 100.0f;
    return addPercent ? value + margin : value - margin;
}

int64_t AssetBundle_Manager::memory() const {
    // Zero or a negative override means the real memory is used.
    return memoryOverrideMegabytes > 0 ? memoryOverrideMegabytes
                                       : platform::SystemInfo::memoryMegabytes();
}

// The margin moves the threshold, not the memory figure, and an exact match counts as met.
bool AssetBundle_Manager::met(float threshold) const {
    return GetPercent(threshold) <= static_cast<float>(memory());
}

// The larger threshold is tested first, since the first one met wins. Without a margin, an Android
// device with 2000 MB misses 2500 but meets 1350, so it gets Zones. Kinds without a case of their
// own keep the level already set.
AssetBundle_Manager::BundleLoadLevel AssetBundle_Manager::ChooseLoadLevel() const {
    switch (DataManager::GetDevice()) {
        case DataManager::Device::IPhone:
            return met(2000)   ? BundleLoadLevel::All
                   : met(1000) ? BundleLoadLevel::Zones
                               : BundleLoadLevel::None;
        case DataManager::Device::Android:
            return met(2500)   ? BundleLoadLevel::All
                   : met(1350) ? BundleLoadLevel::Zones
                               : BundleLoadLevel::None;
        case DataManager::Device::Windows:
            return BundleLoadLevel::All;
        default:
            return bundleLoadLevel;
    }
}

void AssetBundle_Manager::loadingBar(float value, const std::string& caption) const {
    if (SceneController* sc = SceneController::instance.get())
        sc->UpdateLoadSlider(value, caption);
}

void AssetBundle_Manager::showLoading(bool shown) const {
    if (GameObject* panel = loadingAllBundles.get())
        panel->setActive(shown);
    if (SceneController* sc = SceneController::instance.get())
        sc->LoadSliderState(shown);
}

// The order matters: "general" is loaded while the load flag can still be set, and the level must
// be applied before it is tested for All. The end flag is set last, once loads and quality are
// settled.
Routine AssetBundle_Manager::LoadStartBundles() {
    showLoading(false);
    co_await LoadExampleBundle("general");
    applyLevel(ChooseLoadLevel());
    if (bundleLoadLevel == BundleLoadLevel::All)
        co_await LoadAllBundlesAtStart();
    loadingBar(0.95f, "Setting Quality");
    limitQuality();
    loadingBar(1.0f, "Complete");
    co_await wait::realSeconds(kBarPause);
    showLoading(false);
    assetBundleManagerAwakeEnded = true;
}

void AssetBundle_Manager::applyLevel(BundleLoadLevel level) {
    bundleLoadLevel = level;
    // At All every zone is in memory from the start and stays: nothing to keep.
    keepAllGameZonesLoaded = level == BundleLoadLevel::Zones;
    Log::info(std::string("bundle load level: ") +
              (level == BundleLoadLevel::All     ? "All"
               : level == BundleLoadLevel::Zones ? "Zones"
                                                 : "None") +
              " (" + std::to_string(memory()) + " MB)");
}

// Only ever lowers the saved setting to the device's grade. With grade 1, a saved 3 becomes 1 and
// is written back, while a saved 0 stays 0 and nothing is saved.
void AssetBundle_Manager::limitQuality() {
    DataManager* data = DataManager::instance.get();
    if (!data)
        return;
    const int32_t grade = GetDeviceQuality();
    if (grade < data->localData.qualitySettings) {
        data->localData.qualitySettings = grade;
        data->Local_Save();
    }
    // The clamp guards the applied level alone: a negative saved value is applied as 0 but stays
    // as it is in the data.
    QualitySettings::setLevel(
        std::clamp(data->localData.qualitySettings, 0, QualitySettings::kLevelCount - 1));
}

Routine AssetBundle_Manager::LoadAllBundlesAtStart() {
    showLoading(true);
    loadingBar(0, "Loading Cutscene");
    co_await wait::realSeconds(kBarPause);
    const size_t n = assetBundles.size();
    for (size_t i = 0; i < n; ++i) {
        const std::string name = BundleStore::lower(assetBundles[i]);
        // A bundle this build does not ship is left out rather than asked for in vain.
        std::error_code ec;
        // Without a store the check is skipped, and LoadExampleBundle then opens nothing.
        if (store && !std::filesystem::exists(store->folder() + "/" + name, ec))
            Log::warning("no bundle file \"" + name + "\" to load at start-up");
        else
            co_await LoadExampleBundle(name);
        // Progress uses i rather than i + 1: with the 13 built-in names the last step shows 12/13,
        // about 0.92, which stays below the 0.95 that LoadStartBundles sets next.
        loadingBar(static_cast<float>(i) / static_cast<float>(n), "Loading " + name);
    }
    // Cleared only after the loop, because LoadExampleBundle asks LoadAllowed() for each bundle
    // and would skip the rest if this came earlier.
    canUnloadAssetBundle = false;
    canLoadAssetBundle = false;
}

bool AssetBundle_Manager::LoadAllowed() const {
    return canLoadAssetBundle || bundleSceneOpen;
}

bool AssetBundle_Manager::UnloadAllowed() const {
    return bundleSceneOpen || canUnloadAssetBundle;
}

// The name is taken by value so that the routine owns it while it is suspended.
Routine AssetBundle_Manager::LoadExampleBundle(std::string labelName) {
    labelName = BundleStore::lower(labelName);
    // A repeated, disallowed or storeless request opens nothing and falls through to the list
    // refresh, so callers may await it without checking first.
    if (store && LoadAllowed() && !GetBundle(labelName)) {
        auto request = store->openAsync(labelName);
        // The condition refers to the local request, which lives in the suspended routine until
        // the wait is over.
        co_await platform::wait::until([&request] { return request->isDone(); });
    }
    UpdateBundles();
}

Bundle* AssetBundle_Manager::GetBundle(const std::string& labelName) const {
    return store ? store->get(BundleStore::lower(labelName)) : nullptr;
}

void AssetBundle_Manager::UnloadAssetBundle(const std::string& labelName) {
    // Instances made from the bundle's templates own copies of what they need: they live on.
    if (store && UnloadAllowed())
        store->unload(BundleStore::lower(labelName));
    UpdateBundles();
}

Routine AssetBundle_Manager::UnloadAll() {
    // The permission is asked again on every pass, so clearing the flag between frames stops the
    // unloading part way.
    while (store && UnloadAllowed() && !store->loaded().empty()) {
        store->unload(store->loaded().front()->name());
        UpdateBundles();
        co_await wait::nextFrame();
    }
}

void AssetBundle_Manager::UpdateBundles() {
    GameObject* container = blockHistorialContainer.get();
    // The rows are rebuilt only while the list is visible, so ordinary loads do not pay for them.
    if (!container || !container->activeInHierarchy() || !store)
        return;
    // Counting down keeps the remaining indices valid even if a destroyed child leaves the
    // container at once.
    for (size_t i = container->childCount(); i-- > 0;)
        GameObject::destroy(container->child(i));
    for (Bundle* b : store->loaded()) {
        GameObject* row = blockHistorialPrefab ? Templates::instantiate(blockHistorialPrefab,
                                                                        Vec3{}, Vec3{}, container)
                                               : nullptr;
        if (!row)
            continue;
        if (UiText* text = row->getComponentInChildren<UiText>(true)) {
            text->text = b->name();
            text->alignment = TextAlign::MiddleRight;
        }
        if (GameObject* picture = row->findChild("Image"))
            picture->setActive(false);
    }
}

TemplateAsset* AssetBundle_Manager::Load_GameObject_FromBundle(const std::string& name,
                                                               const std::string& bundle) const {
    // A bundle that is not loaded gives nullptr here; asking for an asset does not start a load.
    Bundle* b = GetBundle(bundle);
    return b ? b->load<TemplateAsset>(name) : nullptr;
}

SpriteAsset* AssetBundle_Manager::Load_Sprite_FromBundle(const std::string& name,
                                                         const std::string& bundle) const {
    Bundle* b = GetBundle(bundle);
    return b ? b->load<SpriteAsset>(name) : nullptr;
}

bool AssetBundle_Manager::PictureFromGeneral(UiImage* image) const {
    if (!image)
        return false;
    // An image that already has a sprite returns before its colour is touched.
    if (image->sprite())
        return true;
    SpriteAsset* sprite =
        image->spriteName.empty() ? nullptr : Load_Sprite_FromBundle(image->spriteName, "general");
    if (sprite) {
        // Only the alpha survives: a tint of 0.2, 0.4, 0.6 with alpha 0.5 becomes white at alpha
        // 0.5.
        image->setSprite(sprite);
        // The template's tint colours the flat shape drawn without a picture; a picture shows
        // its own colours.
        image->color = Color{1, 1, 1, image->color.a};
    }
    return sprite != nullptr;
}

Routine AssetBundle_Manager::TextMessage(UiText* text, std::string textValue) {
    // The text may be destroyed during the wait, so it is fetched again through the reference
    // afterwards rather than through the raw pointer.
    Ref<UiText> target(text);
    if (!text)
        co_return;
    text->text = textValue;
    co_await wait::seconds(kMessageSeconds);
    if (UiText* t = target.get())
        t->text.clear();
}

// Thresholds run from high to low and the first one met gives the grade: without a margin, Android
// with 2200 MB misses 3000, meets 2000 and gets 2. The lowest cut for each phone kind equals the
// Zones cut in ChooseLoadLevel, so a phone graded 0 is also one that gets None.
int32_t AssetBundle_Manager::GetDeviceQuality() const {
    switch (DataManager::GetDevice()) {
        case DataManager::Device::Android:
            return met(3000) ? 3 : met(2000) ? 2 : met(1350) ? 1 : 0;
        case DataManager::Device::IPhone:
            return met(2000) ? 3 : met(1500) ? 2 : met(1000) ? 1 : 0;
        case DataManager::Device::Editor:
        case DataManager::Device::Windows:
            return 3;
        case DataManager::Device::Unknown:
            return 0;
    }
    // Reached only by a value outside the listed kinds, which is graded like Unknown.
    return 0;
}

}  // namespace tobrin
