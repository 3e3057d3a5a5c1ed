#include "level/WeeklySeedSetting.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "platform/base/JsonRead.h"
#include "platform/base/Log.h"
#include "platform/io/Files.h"
#include "platform/io/Paths.h"

namespace tobrin {
using namespace platform;

std::optional<std::string> WeeklySeedSetting::Read() {
    const std::string path = Paths::dataFolder() + "/" + kFileName;
    const auto bytes = Files::readAll(path, nullptr, kMaxFileBytes);
    if (!bytes)
        return std::nullopt;
    const auto doc = parseJson(*bytes, JsonLimits{kMaxFileBytes, 8});
    if (!doc.is_object() || !doc.contains(kKey)) {
        Log::warning(std::string("weekly run: no \"") + kKey + "\" in " + kFileName);
        return std::nullopt;
    }
    const auto& v = doc[kKey];
    return v.is_string() ? v.get<std::string>() : v.dump();
}

std::optional<int32_t> WeeklySeedSetting::Parse(const std::string& text) {
    int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty())
        return std::nullopt;
    return value;
}

}  // namespace tobrin
