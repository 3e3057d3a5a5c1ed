#include "boot/InputRecording.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/Files.h"
#include "platform/JsonRead.h"
#include "platform/Paths.h"

namespace tobrin {
namespace fs = std::filesystem;

std::string InputRecording::toText() const {
    nlohmann::ordered_json j;
    j["format"] = kFormat;
    j["version"] = kVersion;
    j["seed"] = seed;
    j["weekly"] = weekly;
    j["content"] = contentVersion;
    j["length"] = length;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const InputFrame& f : frames)
        list.push_back({{"time", f.time}, {"jump", f.jump}, {"dash", f.dash}});
    j["frames"] = std::move(list);
    return j.dump(1) + "\n";
}

std::optional<InputRecording> InputRecording::parse(const std::string& text, std::string& error) {
    const auto j = platform::parseJson(text);
    if (j.is_discarded() || !j.is_object()) {
        error = "not a JSON object";
        return std::nullopt;
    }
    if (j.value("format", std::string()) != kFormat) {
        error = "not a tobrin recording";
        return std::nullopt;
    }
    if (!j.contains("version") || !j["version"].is_number_integer() ||
        j["version"].get<int>() != kVersion) {
        error = "recording version is not " + std::to_string(kVersion);
        return std::nullopt;
    }
    if (!j.contains("seed") || !j["seed"].is_number_integer() || !j.contains("frames") ||
        !j["frames"].is_array()) {
        error = "recording lacks its seed or frames";
        return std::nullopt;
    }
    InputRecording r;
    const int64_t seed = j["seed"].get<int64_t>();
    if (seed < INT32_MIN || seed > INT32_MAX) {
        error = "seed out of range";
        return std::nullopt;
    }
    r.seed = static_cast<int32_t>(seed);
    r.weekly = j.value("weekly", false);
    r.contentVersion = j.value("content", std::string());
    if (j.contains("length") && j["length"].is_number_unsigned())
        r.length = j["length"].get<uint64_t>();
    float last = 0;
    for (const auto& f : j["frames"]) {
        const bool flagsOk = f.is_object() && (!f.contains("jump") || f["jump"].is_boolean()) &&
                             (!f.contains("dash") || f["dash"].is_boolean());
        if (!flagsOk || !f.contains("time") || !f["time"].is_number()) {
            error = "a recorded frame is malformed";
            return std::nullopt;
        }
        InputFrame frame;
        frame.time = f["time"].get<float>();
        frame.jump = f.value("jump", false);
        frame.dash = f.value("dash", false);
        if (frame.time < last) {
            error = "recorded frames are out of time order";
            return std::nullopt;
        }
        last = frame.time;
        r.frames.push_back(frame);
    }
    return r;
}

bool InputRecording::save(const std::string& path, std::string& error) const {
    const std::string text = toText();
    return platform::Files::writeAtomic(path, std::vector<uint8_t>(text.begin(), text.end()),
                                        &error);
}

std::optional<InputRecording> InputRecording::load(const std::string& path, std::string& error) {
    auto bytes = platform::Files::readAll(path, &error);
    if (!bytes)
        return std::nullopt;
    auto r = parse(std::string(bytes->begin(), bytes->end()), error);
    if (!r)
        error = path + ": " + error;
    return r;
}

std::string InputRecording::currentContentVersion() {
    // FNV-1a over the sorted bundle files: packing is reproducible, so equal content hashes equal.
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(platform::Paths::bundleFolder(), ec))
        if (e.is_regular_file())
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    uint64_t h = 1469598103934665603ULL;
    auto mix = [&h](uint8_t b) {
        h ^= b;
        h *= 1099511628211ULL;
    };
    for (const fs::path& f : files) {
        for (char c : f.filename().string())
            mix(static_cast<uint8_t>(c));
        if (auto bytes = platform::Files::readAll(f.string()))
            for (uint8_t b : *bytes)
                mix(b);
    }
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

}  // namespace tobrin
