#include "platform/io/Bundle.h"

#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/base/Log.h"

namespace platform {
namespace fs = std::filesystem;

namespace {
// Fixed time stamp for every entry: 2026-01-01, so that packing is reproducible.
constexpr time_t kEntryTime = 1767225600;

std::string stem(std::string_view path) {
    size_t slash = path.rfind('/');
    std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    size_t dot = file.rfind('.');
    return std::string(dot == std::string_view::npos ? file : file.substr(0, dot));
}
}  // namespace

std::string BundleStore::lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return out;
}

// ---- BundleArchive ----

std::optional<BundleArchive::Entries> BundleArchive::read(const std::string& path,
                                                          std::string* error,
                                                          const Limits& limits) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!z) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        if (error)
            *error = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        return std::nullopt;
    }
    auto refuse = [&](const std::string& why) -> std::optional<Entries> {
        if (error)
            *error = why;
        zip_discard(z);
        return std::nullopt;
    };
    Entries entries;
    const zip_int64_t n = zip_get_num_entries(z, 0);
    if (n < 0 || static_cast<uint64_t>(n) > limits.entries)
        return refuse("too many entries (" + std::to_string(n) + ")");
    uint64_t total = 0;
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st) != 0)
            continue;
        std::string name = st.name;
        if (!name.empty() && name.back() == '/')
            continue;
        if (!(st.valid & ZIP_STAT_SIZE) || st.size > limits.entryBytes)
            return refuse(name + " is larger than a bundle entry may be");
        total += st.size;
        if (total > limits.totalBytes)
            return refuse("the entries are larger in all than a bundle may be");
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        if (!f)
            continue;
        std::vector<uint8_t> data(static_cast<size_t>(st.size));
        zip_int64_t got = data.empty() ? 0 : zip_fread(f, data.data(), data.size());
        zip_fclose(f);
        if (got != static_cast<zip_int64_t>(data.size())) {
            if (error)
                *error = "short read of " + name;
            zip_discard(z);
            return std::nullopt;
        }
        entries.emplace(std::move(name), std::move(data));
    }
    zip_discard(z);
    return entries;
}

bool BundleArchive::write(const std::string& path, const Entries& entries, std::string* error) {
    std::error_code ec;
    fs::remove(path, ec);
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) {
        if (error)
            *error = "cannot create " + path;
        return false;
    }
    for (const auto& [name, data] : entries) {  // std::map: name order
        zip_source_t* src = zip_source_buffer(z, data.data(), data.size(), 0);
        zip_int64_t idx =
            src ? zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) : -1;
        if (idx < 0) {
            if (src)
                zip_source_free(src);
            if (error)
                *error = std::string("cannot add ") + name + ": " + zip_strerror(z);
            zip_discard(z);
            return false;
        }
        zip_file_set_mtime(z, static_cast<zip_uint64_t>(idx), kEntryTime, 0);
    }
    if (zip_close(z) != 0) {
        if (error)
            *error = std::string("cannot write ") + path + ": " + zip_strerror(z);
        zip_discard(z);
        return false;
    }
    return true;
}

BundleArchive::Entries BundleArchive::collectFolder(const std::string& folder) {
    Entries entries;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file())
            continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
        entries.emplace(fs::relative(it->path(), folder).generic_string(), std::move(data));
    }
    return entries;
}

// ---- Bundle ----

Bundle::Bundle(std::string name, BundleArchive::Entries entries) : entries_(std::move(entries)) {
    name_ = std::move(name);
    // Every folder an entry lies in (at any depth) with its lower-case stem, first in name
    // order: the answer a scan of the folder in name order gives, without the scan.
    for (const auto& [path, bytes] : entries_) {
        const std::string key = BundleStore::lower(stem(path));
        for (size_t slash = path.find('/'); slash != std::string::npos;
             slash = path.find('/', slash + 1))
            index_.try_emplace(path.substr(0, slash + 1) + key, path);
    }
}

Bundle::~Bundle() {
    assets_.clear();
}

std::string Bundle::findEntry(std::string_view folder, std::string_view assetName) const {
    auto it = index_.find(std::string(folder) + BundleStore::lower(assetName));
    return it == index_.end() ? std::string() : it->second;
}

Asset* Bundle::cachedAsset(const std::string& path) const {
    auto it = assets_.find(path);
    return it == assets_.end() ? nullptr : it->second.get();
}

Asset* Bundle::keep(const std::string& path, std::unique_ptr<Asset> asset,
                    std::string_view assetName) {
    asset->setName(stem(path));
    (void)assetName;
    asset->bundle_ = name_;
    Asset* raw = asset.get();
    assets_[path] = std::move(asset);
    return raw;
}

std::vector<std::string> Bundle::assetNames(std::string_view folder) const {
    std::vector<std::string> out;
    for (auto it = entries_.lower_bound(std::string(folder)); it != entries_.end(); ++it) {
        if (it->first.compare(0, folder.size(), folder) != 0)
            break;
        out.push_back(stem(it->first));
    }
    std::sort(out.begin(), out.end());
    return out;
}

// ---- BundleStore ----

BundleStore::BundleStore(std::string folder) : folder_(std::move(folder)) {}

BundleStore::~BundleStore() {
    unloadAll();
}

std::shared_ptr<BundleRequest> BundleStore::openAsync(std::string_view name) {
    auto req = std::make_shared<BundleRequest>();
    req->name = lower(name);
    pending_.push_back(req);
    return req;
}

Bundle* BundleStore::openNow(std::string_view name, std::string* error) {
    const std::string key = lower(name);
    if (Bundle* b = get(key))
        return b;
    std::string why;
    auto entries = BundleArchive::read(folder_ + "/" + key, &why);
    if (!entries) {
        Log::error("bundle " + key + " cannot be opened: " + why);
        if (error)
            *error = why;
        return nullptr;
    }
    bundles_.push_back(std::make_unique<Bundle>(key, std::move(*entries)));
    return bundles_.back().get();
}

Bundle* BundleStore::get(std::string_view name) const {
    const std::string key = lower(name);
    for (auto& b : bundles_)
        if (b->name() == key)
            return b.get();
    return nullptr;
}

std::vector<Bundle*> BundleStore::loaded() const {
    std::vector<Bundle*> out;
    for (auto& b : bundles_)
        out.push_back(b.get());
    return out;
}

bool BundleStore::unload(std::string_view name) {
    const std::string key = lower(name);
    auto it =
        std::find_if(bundles_.begin(), bundles_.end(), [&](auto& b) { return b->name() == key; });
    if (it == bundles_.end())
        return false;
    bundles_.erase(it);
    return true;
}

void BundleStore::unloadAll() {
    bundles_.clear();
}

void BundleStore::beginFrame() {
    if (pending_.empty())
        return;
    std::vector<std::shared_ptr<BundleRequest>> batch;
    batch.swap(pending_);
    for (auto& req : batch) {
        req->bundle = openNow(req->name, &req->error);
        req->complete();
    }
}

}  // namespace platform
