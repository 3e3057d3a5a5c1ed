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
    // PNG files begin with a binary signature; an SVG document with markup (after an optional
    // byte-order mark and blanks).
    size_t i = b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF ? 3 : 0;
    while (i < b.size() && i < 4096 &&
           (b[i] == ' ' || b[i] == '\t' || b[i] == '\r' || b[i] == '\n'))
        ++i;
    vector = i < b.size() && b[i] == '<';
    return true;
}

bool AudioClipAsset::parse(const std::vector<uint8_t>& b) {
    bytes = b;
    return true;
}

}  // namespace platform
