/*
 * Serves random numbers from named lists that are filled in advance, so a draw from one stream
 * does not move another. The lists are laid out by load from inline JSON or by awake from a table
 * in the scene bundle, and hold zeros until RandomizeClasses fills them. GetRandom and PeekRandom
 * find a stream by name, take its raw value and fold it into the wanted range.
 */
#include "level/SeedManager.h"

#include <nlohmann/json.hpp>

#include "boot/AssetBundle_Manager.h"
#include "platform/base/JsonRead.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/core/Fields.h"
#include "platform/core/SingleInstance.h"
#include "platform/core/Template.h"

namespace tobrin {
using namespace platform;

namespace {
constexpr int32_t kRawValues = 100;  // every stream entry is in 0..99
}

void SeedManager::registerType() {
    ComponentRegistry::add<SeedManager>("SeedManager");
}

void SeedManager::awake() {
    platform::claimInstance(instance, this, platform::InstancePolicy::Overwrite);
    // Streams already read from inline JSON win; the bundle is then not asked.
    if (streamTable_.empty() || !seedPropertyList.empty())
        return;
    AssetBundle_Manager* abm = AssetBundle_Manager::instance.get();
    Bundle* bundle = abm ? abm->GetBundle("scene") : nullptr;
    TextAsset* text = bundle ? bundle->load<TextAsset>(streamTable_) : nullptr;
    if (!text) {
        Log::error("SeedManager: no stream table \"" + streamTable_ + "\" in the scene bundle");
        return;
    }
    ReadStreamTable(platform::parseJson(text->text));
}

void SeedManager::load(const nlohmann::json& d) {
    Component::load(d);
    Fields f(d);
    f.get("streamTable", streamTable_);
    if (f.has("seedPropertyList"))
        ReadStreamTable(f.raw("seedPropertyList"));
}

bool SeedManager::ReadStreamTable(const nlohmann::json& table) {
    if (!table.is_array()) {
        Log::error("SeedManager: the stream table is not a list");
        return false;
    }
    // Reached only for a list, so a malformed table leaves the earlier streams in place.
    seedPropertyList.clear();
    for (const auto& row : table) {
        SeedProperty p;
        p.seedPropertyName = row.value("seedPropertyName", "");
        const int length = row.value("length", 0);
        if (p.seedPropertyName.empty() || length < 1) {
            Log::error("SeedManager: stream \"" + p.seedPropertyName +
                       "\" needs a name and a length");
            // A bad row is dropped and the rest still load; the result is true even then.
            continue;
        }
        p.indexList.assign(static_cast<size_t>(length), 0);
        seedPropertyList.push_back(std::move(p));
    }
    return true;
}

void SeedManager::RandomizeClasses(int32_t state) {
    Random& g = Random::global();
    g.initState(state);
    // Table order matters: with lengths 16 and 8 the second stream gets the 17th to 24th values,
    // so lengthening the first changes every later stream.
    for (SeedProperty& p : seedPropertyList) {
        for (int32_t& v : p.indexList)
            v = g.range(0, kRawValues);
        p.Rewind();
    }
}

SeedProperty* SeedManager::GetClassByName(const std::string& name) {
    // Of two streams with the same name only the first is found. The pointer is into the list and
    // does not survive a rebuild of it.
    for (SeedProperty& p : seedPropertyList)
        if (p.seedPropertyName == name)
            return &p;
    return nullptr;
}

namespace {
// Steps through min..max-1 once per unit of the raw value, wrapping to min.
int32_t StepThrough(int32_t v, int32_t min, int32_t max) {
    // For 2..4 (min 2, max 5) a raw 37 goes round twelve times and one step on, giving 3. Raw
    // values end at 99, so nothing above min + 99 is reached.
    int32_t r = min;
    for (int32_t i = 0; i < v; ++i)
        r = (r + 1 > max - 1) ? min : r + 1;
    return r;
}
}  // namespace

std::optional<int32_t> SeedManager::GetRandom(int32_t min, int32_t max,
                                              const std::string& seedProperty) {
    SeedProperty* p = GetClassByName(seedProperty);
    // A missing stream and an empty one both become -1, which no seeded entry can be.
    const int32_t v = p ? p->Get() : -1;
    if (v < 0) {
        Log::error("SeedManager: no values in stream \"" + seedProperty + "\"");
        return std::nullopt;
    }
    return StepThrough(v, min, max);
}

std::optional<int32_t> SeedManager::PeekRandom(int32_t min, int32_t max,
                                               const std::string& seedProperty) {
    SeedProperty* p = GetClassByName(seedProperty);
    const int32_t v = p ? p->Peek() : -1;
    if (v < 0)
        return std::nullopt;
    return StepThrough(v, min, max);
}

}  // namespace tobrin
