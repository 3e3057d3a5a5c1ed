#include "platform/io/Assets.h"

#include "platform/base/JsonRead.h"
#include "platform/base/Log.h"

namespace platform {

bool TemplateAsset::parse(const std::vector<uint8_t>& bytes) {
    data = parseJson(bytes);
    if (data.is_discarded() || !data.is_object()) {
        Log::error("template is not a JSON object: " + name_);
        return false;
    }
    return true;
}

bool TextAsset::parse(const std::vector<uint8_t>& bytes) {
    text.assign(bytes.begin(), bytes.end());
    return true;
}

bool SpriteAsset::parse(const std::vector<uint8_t>& b) {
    bytes = b;
    return true;
}

bool AudioClipAsset::parse(const std::vector<uint8_t>& b) {
    bytes = b;
    return true;
}

}  // namespace platform
