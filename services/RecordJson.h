#pragma once
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/JsonRead.h"

// The stored form of the player records: one JSON object per record, keys equal to the field
// names in declaration order. Each record lists its fields once, as a tuple of `field(name,
// &Record::member)` returned by its static `fields()`, and these helpers write and read them.
// Reading takes each key present with the right type, keeps the default where a key is missing or
// unreadable, and ignores unknown keys.
namespace tobrin::records {

using Json = nlohmann::ordered_json;

inline void write(Json& j, const char* key, const std::string& v) {
    j[key] = v;
}
inline void write(Json& j, const char* key, int32_t v) {
    j[key] = v;
}
inline void write(Json& j, const char* key, float v) {
    j[key] = v;
}
inline void write(Json& j, const char* key, bool v) {
    j[key] = v;
}
inline void write(Json& j, const char* key, const std::vector<std::string>& v) {
    j[key] = v;
}
inline void write(Json& j, const char* key, const std::vector<int32_t>& v) {
    j[key] = v;
}
template <class R>
auto write(Json& j, const char* key, const R& nested) -> decltype(nested.toJson(), void()) {
    j[key] = nested.toJson();
}

inline bool readInt(const Json& v, int32_t& out) {
    if (v.is_number_integer()) {
        const int64_t x = v.get<int64_t>();
        if (x < std::numeric_limits<int32_t>::min() || x > std::numeric_limits<int32_t>::max())
            return false;
        out = static_cast<int32_t>(x);
        return true;
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (std::trunc(d) != d || d < std::numeric_limits<int32_t>::min() ||
            d > std::numeric_limits<int32_t>::max())
            return false;
        out = static_cast<int32_t>(d);
        return true;
    }
    return false;
}

inline void read(const Json& v, std::string& out) {
    if (v.is_string())
        out = v.get<std::string>();
}
inline void read(const Json& v, int32_t& out) {
    readInt(v, out);
}
inline void read(const Json& v, float& out) {
    if (v.is_number())
        out = static_cast<float>(v.get<double>());
}
inline void read(const Json& v, bool& out) {
    if (v.is_boolean())
        out = v.get<bool>();
}
inline void read(const Json& v, std::vector<std::string>& out) {
    if (!v.is_array())
        return;
    out.clear();
    for (const auto& e : v)
        if (e.is_string())
            out.push_back(e.get<std::string>());
}
inline void read(const Json& v, std::vector<int32_t>& out) {
    if (!v.is_array())
        return;
    out.clear();
    for (const auto& e : v) {
        int32_t x = 0;
        if (readInt(e, x))
            out.push_back(x);
    }
}
template <class R>
auto read(const Json& v, R& nested) -> decltype(nested.fromJson(v), void()) {
    if (v.is_object())
        nested.fromJson(v);
}

template <class R, class T>
struct Field {
    const char* name;
    T R::*member;
};
template <class R, class T>
constexpr Field<R, T> field(const char* name, T R::*member) {
    return {name, member};
}

// Calls f(name, member pointer) for every field of R, in declaration order.
template <class R, class F>
void forEachField(F&& f) {
    std::apply([&](auto... fs) { (f(fs.name, fs.member), ...); }, R::fields());
}

template <class R>
Json toJson(const R& record) {
    Json j = Json::object();
    forEachField<R>([&](const char* key, auto member) { write(j, key, record.*member); });
    return j;
}

template <class R>
void fromJson(R& record, const Json& j) {
    if (!j.is_object())
        return;
    forEachField<R>([&](const char* key, auto member) {
        auto it = j.find(key);
        if (it != j.end())
            read(*it, record.*member);
    });
}

// Parses JSON text into a record; false (record untouched, `error` saying why when given) when
// the text is not a JSON object within the size and depth limits.
template <class R>
bool parse(R& record, const std::string& text, std::string* error = nullptr) {
    Json j = platform::parseJson<Json>(text, {}, error);
    if (j.is_discarded())
        return false;
    if (!j.is_object()) {
        if (error)
            *error = "not a JSON object";
        return false;
    }
    fromJson(record, j);
    return true;
}

// Base of every stored record: its JSON form from the field list of the derived class.
template <class R>
class StoredRecord {
public:
    Json toJson() const { return records::toJson(static_cast<const R&>(*this)); }
    void fromJson(const Json& j) { records::fromJson(static_cast<R&>(*this), j); }
};

}  // namespace tobrin::records
