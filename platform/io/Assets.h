#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Object.h"

namespace platform {

// Something loaded from a content bundle. Lives as long as its bundle stays loaded.
class Asset : public Object {
public:
    const std::string& bundleName() const { return bundle_; }

protected:
    friend class Bundle;
    std::string bundle_;
};

class CompiledTemplate;

// One template as parsed from its bundle entry, shared by every asset made from that entry
// in the process, with the prepared form `Templates` builds objects from (made on first use).
struct TemplateShare {
    std::shared_ptr<const nlohmann::json> data;
    std::shared_ptr<const CompiledTemplate> compiled;
};

// An object template: a tree of objects and components described as JSON.
class TemplateAsset final : public Asset {
public:
    static constexpr const char* kFolder = "templates/";
    // Read only once parsed: the prepared form is made from it once and kept.
    nlohmann::json data;
    bool parse(const std::vector<uint8_t>& bytes);

    // Where the prepared form lives: shared with the bundle entry's other assets when the
    // asset came from a bundle, its own otherwise.
    mutable std::shared_ptr<TemplateShare> share;
};

// Plain text (catalogues, tuning values, language files).
class TextAsset final : public Asset {
public:
    static constexpr const char* kFolder = "texts/";
    std::string text;
    bool parse(const std::vector<uint8_t>& bytes);
};

// A picture, kept encoded (PNG, or SVG drawn at the size it is shown at) until a window's
// painter decodes it; headless runs never do.
class SpriteAsset final : public Asset {
public:
    static constexpr const char* kFolder = "sprites/";
    std::vector<uint8_t> bytes;
    bool vector = false;  // an SVG document rather than a PNG
    bool parse(const std::vector<uint8_t>& b);
};

// A sound, kept encoded (WAV or OGG) until the audio back end decodes it.
class AudioClipAsset final : public Asset {
public:
    static constexpr const char* kFolder = "audio/";
    std::vector<uint8_t> bytes;
    bool parse(const std::vector<uint8_t>& b);
};

}  // namespace platform
