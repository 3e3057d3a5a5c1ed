#include "platform/io/Bundle.h"

#include <sys/stat.h>
#include <zip.h>

#include <ctime>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "platform/base/JsonRead.h"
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

// Reads every entry of an open archive and closes it.
std::optional<BundleArchive::Entries> readOpen(zip_t* z, std::string* error,
                                               const BundleLimits& limits) {
    auto refuse = [&](const std::string& why) -> std::optional<BundleArchive::Entries> {
        if (error)
            *error = why;
        zip_discard(z);
        return std::nullopt;
    };
    BundleArchive::Entries entries;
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
    return readOpen(z, error, limits);
}

std::optional<BundleArchive::Entries> BundleArchive::fromBytes(const std::vector<uint8_t>& bytes,
                                                               std::string* error,
                                                               const Limits& limits) {
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &ze);
    zip_t* z = src ? zip_open_from_source(src, ZIP_RDONLY, &ze) : nullptr;
    if (!z) {
        if (src)
            zip_source_free(src);
        if (error)
            *error = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        return std::nullopt;
    }
    zip_error_fini(&ze);
    return readOpen(z, error, limits);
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

BundleContents::BundleContents(BundleArchive::Entries e) : entries(std::move(e)) {
    // Every folder an entry lies in (at any depth) with its lower-case stem, first in name
    // order: the answer a scan of the folder in name order gives, without the scan.
    for (const auto& [path, bytes] : entries) {
        const std::string key = BundleStore::lower(stem(path));
        for (size_t slash = path.find('/'); slash != std::string::npos;
             slash = path.find('/', slash + 1))
            index.try_emplace(path.substr(0, slash + 1) + key, path);
    }
}

Bundle::Bundle(std::string name, BundleArchive::Entries entries)
    : Bundle(std::move(name), std::make_shared<const BundleContents>(std::move(entries))) {}

Bundle::Bundle(std::string name, std::shared_ptr<const BundleContents> contents)
    : contents_(std::move(contents)) {
    name_ = std::move(name);
}

Bundle::~Bundle() {
    assets_.clear();
}

std::string Bundle::findEntry(std::string_view folder, std::string_view assetName) const {
    const auto& index = contents_->index;
    auto it = index.find(std::string(folder) + BundleStore::lower(assetName));
    return it == index.end() ? std::string() : it->second;
}

std::shared_ptr<TemplateShare> Bundle::sharedTemplate(const std::string& path,
                                                      const std::string& assetName) const {
    {
        std::lock_guard<std::mutex> lock(contents_->templatesLock);
        auto it = contents_->templates.find(path);
        if (it != contents_->templates.end())
            return it->second;
    }
    // A template that does not parse is not kept: every ask says so again, as before.
    TemplateAsset parsed;
    parsed.setName(assetName);
    if (!parsed.parse(contents_->entries.at(path)))
        return nullptr;
    auto share = std::make_shared<TemplateShare>();
    share->data = std::make_shared<const nlohmann::json>(std::move(parsed.data));
    std::lock_guard<std::mutex> lock(contents_->templatesLock);
    return contents_->templates.try_emplace(path, std::move(share)).first->second;
}

bool Bundle::parseTemplate(const std::string& path, TemplateAsset& asset) const {
    std::shared_ptr<TemplateShare> share = sharedTemplate(path, asset.name());
    if (!share)
        return false;
    asset.data = *share->data;
    asset.share = std::move(share);
    return true;
}

std::shared_ptr<const nlohmann::json> Bundle::templateData(std::string_view assetName) const {
    const std::string path = findEntry(TemplateAsset::kFolder, assetName);
    if (path.empty())
        return nullptr;
    std::shared_ptr<TemplateShare> share = sharedTemplate(path, std::string(assetName));
    return share ? share->data : nullptr;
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
    const auto& entries = contents_->entries;
    for (auto it = entries.lower_bound(std::string(folder)); it != entries.end(); ++it) {
        if (it->first.compare(0, folder.size(), folder) != 0)
            break;
        out.push_back(stem(it->first));
    }
    std::sort(out.begin(), out.end());
    return out;
}

// ---- BundleStore ----

namespace {

// Every bundle file read so far, as its bytes on disk and what they hold: a file whose bytes
// are the same again is not unpacked again.
// What stat says of a file, and whether that may stand for its bytes.
struct FileStamp {
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modified = 0, changed = 0;  // ns
    // Set when the file had been left alone for a while when it was read: a later write gives
    // it a later time stamp however coarse the file system's clock, so an equal stamp means
    // equal bytes. A file read just after a write is compared byte for byte instead.
    bool settled = false;

    static FileStamp of(const std::string& path) {
        FileStamp f;
        struct stat st;
        if (::stat(path.c_str(), &st) != 0)
            return f;
        f.known = true;
        f.device = st.st_dev;
        f.inode = st.st_ino;
        f.size = st.st_size;
        f.modified = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        f.changed = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
        struct timespec now;
        if (::clock_gettime(CLOCK_REALTIME, &now) == 0) {
            const int64_t ns = int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
            constexpr int64_t kSettled = 2000000000;
            f.settled = ns - f.modified > kSettled && ns - f.changed > kSettled;
        }
        return f;
    }
    bool same(const FileStamp& o) const {
        return known && o.known && device == o.device && inode == o.inode && size == o.size &&
               modified == o.modified && changed == o.changed;
    }
};

struct ReadFile {
    std::vector<uint8_t> raw;
    std::shared_ptr<const BundleContents> contents;
    FileStamp stamp;
};

struct ReadFiles {
    std::mutex lock;
    std::map<std::string, ReadFile> files;
    uint64_t bytes = 0;
    // Files a store's reader thread has still to read: an open of one waits for it.
    std::map<std::string, std::shared_future<void>> reading;
    // Reader threads still at work (reading, or parsing what they read).
    int readers = 0;
    std::condition_variable idle;
};

// Never destroyed: a reader thread may still be at work when the program ends.
ReadFiles& readFiles() {
    static ReadFiles* r = new ReadFiles;
    return *r;
}

std::string fileKey(const std::string& path) {
    std::error_code ec;
    const fs::path file = fs::absolute(path, ec);
    return ec ? path : file.lexically_normal().string();
}

// Bundle files kept for opening again hold at most this much in all (packed and unpacked);
// past it every kept one is forgotten (a bundle still open keeps its own contents).
constexpr uint64_t kKeptBundleBytes = 256u << 20;

uint64_t keptBytes(const ReadFile& f) {
    uint64_t n = f.raw.size();
    for (const auto& [path, bytes] : f.contents->entries)
        n += bytes.size();
    return n;
}

std::optional<std::vector<uint8_t>> readRaw(const std::string& path, uint64_t limit,
                                            std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot read " + path;
        return std::nullopt;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<uint64_t>(size) > limit) {
        if (error)
            *error = "the file is larger than a bundle may be";
        return std::nullopt;
    }
    in.seekg(0);
    std::vector<uint8_t> raw(static_cast<size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(raw.data()), size)) {
        if (error)
            *error = "short read of " + path;
        return std::nullopt;
    }
    return raw;
}

// Parses every template of a bundle file not parsed yet into its contents, so that the frame
// that first asks for one finds it ready. Logs nothing: a template that does not parse is not
// kept, and the ask that meets it parses it again and says what is wrong, as before.
void parseTemplatesAhead(const BundleContents& contents) {
    const std::string_view folder = TemplateAsset::kFolder;
    const auto& entries = contents.entries;
    for (auto it = entries.lower_bound(std::string(folder)); it != entries.end(); ++it) {
        if (it->first.compare(0, folder.size(), folder) != 0)
            break;
        {
            std::lock_guard<std::mutex> lock(contents.templatesLock);
            if (contents.templates.count(it->first))
                continue;
        }
        nlohmann::json data = parseJson(it->second);
        if (data.is_discarded() || !data.is_object())
            continue;
        auto share = std::make_shared<TemplateShare>();
        share->data = std::make_shared<const nlohmann::json>(std::move(data));
        std::lock_guard<std::mutex> lock(contents.templatesLock);
        contents.templates.try_emplace(it->first, std::move(share));
    }
}

}  // namespace

std::shared_ptr<const BundleContents> BundleStore::contentsOf(const std::string& path,
                                                              std::string* error) {
    const std::string key = fileKey(path);
    ReadFiles& r = readFiles();
    std::shared_future<void> ahead;
    {
        std::lock_guard<std::mutex> lock(r.lock);
        if (auto it = r.reading.find(key); it != r.reading.end())
            ahead = it->second;
    }
    if (ahead.valid())
        ahead.wait();
    return unpack(path, key, error);
}

std::shared_ptr<const BundleContents> BundleStore::unpack(const std::string& path,
                                                          const std::string& key,
                                                          std::string* error) {
    const BundleLimits limits;
    // A file that cannot be read or unpacked is refused by the archive reader itself, so that
    // the reason given stays the one it gives.
    auto refused = [&]() -> std::shared_ptr<const BundleContents> {
        auto entries = BundleArchive::read(path, error, limits);
        return entries ? std::make_shared<const BundleContents>(std::move(*entries)) : nullptr;
    };
    // Taken before the bytes are read: a write after it shows in the next stamp.
    const FileStamp stamp = FileStamp::of(path);
    ReadFiles& r = readFiles();
    {
        std::lock_guard<std::mutex> lock(r.lock);
        auto it = r.files.find(key);
        if (it != r.files.end() && it->second.stamp.settled && it->second.stamp.same(stamp))
            return it->second.contents;
    }
    std::optional<std::vector<uint8_t>> raw = readRaw(path, limits.totalBytes, nullptr);
    if (!raw)
        return refused();
    {
        std::lock_guard<std::mutex> lock(r.lock);
        auto it = r.files.find(key);
        if (it != r.files.end() && it->second.raw == *raw) {
            it->second.stamp = stamp;
            return it->second.contents;
        }
    }
    auto entries = BundleArchive::fromBytes(*raw, nullptr, limits);
    if (!entries)
        return refused();
    ReadFile read{std::move(*raw), std::make_shared<const BundleContents>(std::move(*entries)),
                  stamp};
    std::shared_ptr<const BundleContents> contents = read.contents;
    std::lock_guard<std::mutex> lock(r.lock);
    if (auto old = r.files.find(key); old != r.files.end()) {
        r.bytes -= keptBytes(old->second);
        r.files.erase(old);
    }
    const uint64_t bytes = keptBytes(read);
    if (r.bytes + bytes > kKeptBundleBytes) {
        r.files.clear();
        r.bytes = 0;
    }
    if (bytes <= kKeptBundleBytes) {
        r.files.emplace(key, std::move(read));
        r.bytes += bytes;
    }
    return contents;
}

BundleStore::BundleStore(std::string folder) : folder_(std::move(folder)) {
    readAhead();
}

void BundleStore::readAhead() {
    // Every bundle file of the folder not read yet is read on a thread of its own, so that
    // the frame that opens it (a zone's, at the zone's first block) finds it unpacked. What an
    // open gives does not depend on it: the open still checks the file.
    std::vector<std::pair<std::string, std::string>> files;
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder_, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError))
            files.emplace_back(it->path().string(), fileKey(it->path().string()));
    }
    if (files.empty())
        return;
    std::sort(files.begin(), files.end());
    ReadFiles& r = readFiles();
    std::vector<std::pair<std::string, std::string>> todo;
    std::vector<std::promise<void>> done;
    {
        std::lock_guard<std::mutex> lock(r.lock);
        for (auto& [path, key] : files) {
            if (r.files.count(key) || r.reading.count(key))
                continue;
            done.emplace_back();
            r.reading.emplace(key, done.back().get_future().share());
            todo.emplace_back(std::move(path), std::move(key));
        }
    }
    if (todo.empty())
        return;
    std::vector<std::string> keys;
    for (const auto& [path, key] : todo)
        keys.push_back(key);
    {
        std::lock_guard<std::mutex> lock(r.lock);
        ++r.readers;
    }
    try {
        std::thread([todo = std::move(todo), done = std::move(done)]() mutable {
            ReadFiles& files = readFiles();
            std::vector<std::shared_ptr<const BundleContents>> read;
            for (size_t i = 0; i < todo.size(); ++i) {
                try {
                    if (auto contents = unpack(todo[i].first, todo[i].second, nullptr))
                        read.push_back(std::move(contents));
                } catch (...) {
                    // The open reads it again and says what is wrong.
                }
                {
                    std::lock_guard<std::mutex> lock(files.lock);
                    files.reading.erase(todo[i].second);
                }
                done[i].set_value();
            }
            // Only once every file is unpacked, so that no open waits for a parse. A template
            // a frame asks for meanwhile is parsed there, as without this thread; which parse
            // is kept changes nothing, both are the same data.
            for (const auto& contents : read) {
                try {
                    parseTemplatesAhead(*contents);
                } catch (...) {
                    // Out of memory: the asks parse what is left.
                }
            }
            std::lock_guard<std::mutex> lock(files.lock);
            --files.readers;
            files.idle.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        // No thread: every open reads its file itself (the promises went with the thread's
        // function, which leaves their futures ready).
        std::lock_guard<std::mutex> lock(r.lock);
        for (const std::string& key : keys)
            r.reading.erase(key);
        --r.readers;
    }
}

void BundleStore::waitForReadAhead() {
    ReadFiles& r = readFiles();
    std::unique_lock<std::mutex> lock(r.lock);
    r.idle.wait(lock, [&] { return r.readers == 0; });
}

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
    std::shared_ptr<const BundleContents> contents = contentsOf(folder_ + "/" + key, &why);
    if (!contents) {
        Log::error("bundle " + key + " cannot be opened: " + why);
        if (error)
            *error = why;
        return nullptr;
    }
    bundles_.push_back(std::make_unique<Bundle>(key, std::move(contents)));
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
