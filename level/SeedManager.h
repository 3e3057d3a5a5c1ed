#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "level/SeedProperty.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace tobrin {

// The run's named random streams, all filled from one game seed, so that a seed always
// builds the same level whatever else happens during the run.
class SeedManager : public platform::Component {
public:
    PLATFORM_COMPONENT(SeedManager, platform::Component)

    static inline platform::Ref<SeedManager> instance;

    std::vector<SeedProperty> seedPropertyList;

    void awake() override;
    // Streams come from a stream table ("streamTable": a text of the "scene" bundle) or from
    // an inline "seedPropertyList" of { "seedPropertyName", "length" }.
    void load(const nlohmann::json& data) override;

    // Re-seeds the shared generator with `state` and refills every stream from it, in order.
    void RandomizeClasses(int32_t state);
    // The next value of the named stream mapped into min..max-1 (min when max <= min);
    // nothing for a stream that is missing or empty.
    std::optional<int32_t> GetRandom(int32_t min, int32_t max, const std::string& seedProperty);
    // What GetRandom would answer now, without taking a value from the stream.
    std::optional<int32_t> PeekRandom(int32_t min, int32_t max, const std::string& seedProperty);
    SeedProperty* GetClassByName(const std::string& name);

    // Reads a stream table: [ { "seedPropertyName": "Zones", "length": 16 }, ... ].
    bool ReadStreamTable(const nlohmann::json& table);
    static void registerType();

private:
    std::string streamTable_;
};

}  // namespace tobrin
