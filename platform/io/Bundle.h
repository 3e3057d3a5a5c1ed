#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/io/Assets.h"

namespace platform {

// The files of one bundle: a zip archive of content/<bundle>/, read into memory.
// What a bundle may hold: a damaged or foreign file that claims more is refused before anything
// is allocated for it.
struct BundleLimits {
    uint64_t entryBytes = 64u << 20;
    uint64_t totalBytes = 512u << 20;
    uint64_t entries = 65536;
};

class BundleArchive {
public:
    using Entries = std::map<std::string, std::vector<uint8_t>>;
    using Limits = BundleLimits;
    static std::optional<Entries> read(const std::string& path, std::string* error = nullptr,
                                       const Limits& limits = Limits());
    // The same from the archive's bytes in memory.
    static std::optional<Entries> fromBytes(const std::vector<uint8_t>& bytes,
                                            std::string* error = nullptr,
                                            const Limits& limits = Limits());
    // Writes entries in name order with a fixed time stamp, so that equal content gives equal
    // files.
    static bool write(const std::string& path, const Entries& entries,
                      std::string* error = nullptr);
    // Reads every file under `folder` as entries named by their relative paths.
    static Entries collectFolder(const std::string& folder);
};

// What one bundle file holds, read once per process and shared by every Bundle opened from it
// (a zone that comes back opens without reading its archive again). Nothing in it changes
// once built except the parsed templates, which are filled on first ask (or ahead by a store's
// reader thread) and kept with it.
struct BundleContents {
    BundleArchive::Entries entries;
    // Folder + lower-case file name without extension -> entry (see Bundle::findEntry).
    std::map<std::string, std::string> index;
    // Templates parsed from the entries, by entry path.
    mutable std::map<std::string, std::shared_ptr<TemplateShare>> templates;
    mutable std::mutex templatesLock;

    explicit BundleContents(BundleArchive::Entries e);
};

// A loaded bundle: hands out assets by name and type. Unloading it destroys every asset
// it handed out, so Refs to them read as absent.
class Bundle final : public Object {
public:
    Bundle(std::string name, BundleArchive::Entries entries);
    Bundle(std::string name, std::shared_ptr<const BundleContents> contents);
    ~Bundle() override;

    // The asset of that name (file name without extension, any case) and type, or nullptr.
    template <class T>
    T* load(std::string_view assetName) {
        const std::string path = findEntry(T::kFolder, assetName);
        if (path.empty())
            return nullptr;
        if (Asset* cached = cachedAsset(path))
            return static_cast<T*>(cached);
        auto asset = std::make_unique<T>();
        if (!parse(path, *asset))
            return nullptr;
        return static_cast<T*>(keep(path, std::move(asset), assetName));
    }
    // A fresh asset of that name and type that the bundle does not keep: for a caller that
    // keeps the data in a form of its own and needs no asset to live as long as the bundle.
    template <class T>
    std::unique_ptr<T> loadUnkept(std::string_view assetName) const {
        const std::string path = findEntry(T::kFolder, assetName);
        if (path.empty())
            return nullptr;
        auto asset = std::make_unique<T>();
        asset->setName(std::string(assetName));
        if (!parse(path, *asset))
            return nullptr;
        return asset;
    }
    // A template's parsed data, shared with every other ask for it in this process (it lives
    // on after the bundle is unloaded), or null when the bundle has no such template or it
    // does not parse.
    std::shared_ptr<const nlohmann::json> templateData(std::string_view assetName) const;
    // Names of the assets in a folder ("templates/", "texts/" ...), sorted.
    std::vector<std::string> assetNames(std::string_view folder) const;
    size_t loadedAssetCount() const { return assets_.size(); }

private:
    template <class T>
    bool parse(const std::string& path, T& asset) const {
        if constexpr (std::is_same_v<T, TemplateAsset>)
            return parseTemplate(path, asset);
        else
            return asset.parse(contents_->entries.at(path));
    }
    bool parseTemplate(const std::string& path, TemplateAsset& asset) const;
    std::shared_ptr<TemplateShare> sharedTemplate(const std::string& path,
                                                  const std::string& assetName) const;
    std::string findEntry(std::string_view folder, std::string_view assetName) const;
    Asset* cachedAsset(const std::string& path) const;
    Asset* keep(const std::string& path, std::unique_ptr<Asset> asset, std::string_view assetName);

    std::shared_ptr<const BundleContents> contents_;
    std::map<std::string, std::unique_ptr<Asset>> assets_;
};

// An open request: done at the start of a later frame; `bundle` is empty when it failed.
struct BundleRequest : AsyncOperation {
    std::string name;
    Ref<Bundle> bundle;
    std::string error;
};

// Opens bundles from the "AssetBundles" folder, keeps the loaded ones and unloads them.
// Opens complete at the beginning of the next frame: the same number of frames on every
// machine, so that loading never changes how a recorded run replays. A new store reads its
// folder's files on a thread of its own meanwhile; that changes how long an open takes, never
// what it gives. The thread parses the files' templates too, once every file is unpacked.
class BundleStore final : public EngineSystem {
public:
    explicit BundleStore(std::string folder);
    ~BundleStore() override;

    const std::string& folder() const { return folder_; }
    std::shared_ptr<BundleRequest> openAsync(std::string_view name);
    // Opens at once (tools and tests).
    Bundle* openNow(std::string_view name, std::string* error = nullptr);
    Bundle* get(std::string_view name) const;
    std::vector<Bundle*> loaded() const;
    bool unload(std::string_view name);
    void unloadAll();

    void beginFrame() override;

    static std::string lower(std::string_view s);
    // The contents of a bundle file: unpacked the first time, then shared while the file is
    // unchanged (by its stamp when it had been left alone, else by its bytes). Null (with
    // `error`) when it cannot be read.
    static std::shared_ptr<const BundleContents> contentsOf(const std::string& path,
                                                            std::string* error = nullptr);
    // Waits until every store's reader thread has read and parsed what it set out to (tests).
    static void waitForReadAhead();

private:
    void readAhead();
    static std::shared_ptr<const BundleContents> unpack(const std::string& path,
                                                        const std::string& key, std::string* error);

    std::string folder_;
    std::vector<std::unique_ptr<Bundle>> bundles_;
    std::vector<std::shared_ptr<BundleRequest>> pending_;
};

}  // namespace platform
