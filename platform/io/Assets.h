#pragma once
#include <cstdint>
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

// An object template: a tree of objects and components described as JSON.
class TemplateAsset final : public Asset {
public:
    static constexpr const char* kFolder = "templates/";
    nlohmann::json data;
    bool parse(const std::vector<uint8_t>& bytes);
};

// Plain text (catalogues, tuning values, language files).
class TextAsset final : public Asset {
public:
    static constexpr const char* kFolder = "texts/";
    std::string text;
    bool parse(const std::vector<uint8_t>& bytes);
};

// A picture, kept encoded (PNG) until a renderer decodes it.
class SpriteAsset final : public Asset {
public:
    static constexpr const char* kFolder = "sprites/";
    std::vector<uint8_t> bytes;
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
