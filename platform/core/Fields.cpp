/*
 * Reads typed values from one JSON object and keeps a note of the keys that were asked for. The
 * getters fetch through raw(), which reports the key to the innermost open FieldsRecord and then
 * looks it up. The record takes the report only when both refer to the same JSON object in memory,
 * so a reader built over a copy leaves no trace. Open the record before building the reader, or
 * its use goes unnoticed.
 */
#include "platform/core/Fields.h"

#include "platform/core/Template.h"

#include <algorithm>

namespace platform {
namespace {

FieldsRecord*& currentRecord() {
    static FieldsRecord* r = nullptr;
    return r;
}

const nlohmann::json& nullJson() {
    static const nlohmann::json n;
    return n;
}

}  // namespace

Fields::Fields(const nlohmann::json& data) : Fields(data, true) {}

Fields::Fields(const nlohmann::json& data, bool judged) : data_(data) {
    if (judged)
        FieldsRecord::noteUse(data_);
}

Fields Fields::forBase(const nlohmann::json& data) {
    return Fields(data, false);
}

bool Fields::has(const char* key) const {
    return data_.is_object() && data_.contains(key);
}

// The key is noted before the lookup, so asking for an absent key also counts as a read. A miss
// returns one shared null value, which fails the type checks in the get() overloads and so keeps
// their defaults.
const nlohmann::json& Fields::raw(const char* key) {
    markRead(key);
    if (!data_.is_object())
        return nullJson();
    auto it = data_.find(key);
    return it == data_.end() ? nullJson() : *it;
}

void Fields::markRead(const char* key) {
    FieldsRecord::noteRead(data_, key);
}

void Fields::get(const char* key, float& out) {
    const nlohmann::json& v = raw(key);
    if (v.is_number())
        out = v.get<float>();
}

void Fields::get(const char* key, int& out) {
    const nlohmann::json& v = raw(key);
    if (v.is_number())
        out = v.get<int>();
}

void Fields::get(const char* key, bool& out) {
    const nlohmann::json& v = raw(key);
    if (v.is_boolean())
        out = v.get<bool>();
}

void Fields::get(const char* key, std::string& out) {
    const nlohmann::json& v = raw(key);
    if (v.is_string())
        out = v.get<std::string>();
}

void Fields::get(const char* key, std::vector<std::string>& out) {
    const nlohmann::json& v = raw(key);
    if (!v.is_array())
        return;
    // Cleared only once the value is known to be an array: [] empties the default, and ["a", 3]
    // yields just "a".
    out.clear();
    for (const auto& e : v)
        if (e.is_string())
            out.push_back(e.get<std::string>());
}

void Fields::getVec3(const char* key, Vec3& out) {
    out = Templates::readVec3(raw(key), out);
}

void Fields::getColor(const char* key, Color& out) {
    out = Templates::readColor(raw(key), out);
}

void Fields::getVec2(const char* key, Vec2& out) {
    // The current values go in as the fallback, with 0 for the z that is dropped afterwards.
    const Vec3 v = Templates::readVec3(raw(key), {out.x, out.y, 0});
    out = {v.x, v.y};
}

// Records nest as a stack through previous_, so they must be destroyed in reverse order of
// creation.
FieldsRecord::FieldsRecord(const nlohmann::json& data) : data_(data), previous_(currentRecord()) {
    currentRecord() = this;
}

FieldsRecord::~FieldsRecord() {
    currentRecord() = previous_;
}

std::vector<std::string> FieldsRecord::unread() const {
    std::vector<std::string> keys;
    if (!data_.is_object())
        return keys;
    for (auto it = data_.begin(); it != data_.end(); ++it)
        if (it.key() != "type" && std::find(read_.begin(), read_.end(), it.key()) == read_.end())
            keys.push_back(it.key());
    return keys;
}

void FieldsRecord::noteRead(const nlohmann::json& data, const char* key) {
    FieldsRecord* r = currentRecord();
    if (r && &r->data_ == &data &&
        std::find(r->read_.begin(), r->read_.end(), std::string_view(key)) == r->read_.end())
        r->read_.emplace_back(key);
}

void FieldsRecord::noteUse(const nlohmann::json& data) {
    FieldsRecord* r = currentRecord();
    if (r && &r->data_ == &data)
        r->used_ = true;
}

}  // namespace platform
