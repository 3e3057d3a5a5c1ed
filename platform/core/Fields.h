#pragma once
#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/Math.h"

namespace platform {

// The one reader of a component's authored fields: each getter takes the key when it is present
// with a readable type and keeps the default otherwise, and remembers the key as read. While
// `Templates` loads a component, every key read through a `Fields` over that component's data
// is recorded, so the keys nobody read can be reported (content that is silently ignored is a
// fault nobody sees).
class Fields {
public:
    explicit Fields(const nlohmann::json& data);
    // The reader of a base class's part of the data: its keys count as read, but the component
    // is judged only if the class it really is reads through `Fields` too (a subclass still on
    // a reader of its own would otherwise be reported for every key of its own).
    static Fields forBase(const nlohmann::json& data);

    bool has(const char* key) const;
    void get(const char* key, float& out);
    void get(const char* key, int& out);
    void get(const char* key, bool& out);
    void get(const char* key, std::string& out);
    void get(const char* key, std::vector<std::string>& out);
    void getVec3(const char* key, Vec3& out);
    void getColor(const char* key, Color& out);
    // [x, y] (a third number is ignored).
    void getVec2(const char* key, Vec2& out);
    // One of `names` into `out`. A name not in the list leaves `out` as it is and returns false,
    // so the caller can say so; an absent key or a value that is no name returns true.
    template <class E>
    bool getEnum(const char* key, E& out,
                 std::initializer_list<std::pair<std::string_view, E>> names) {
        const nlohmann::json& v = raw(key);
        if (!v.is_string())
            return true;
        const std::string& name = v.get_ref<const std::string&>();
        for (const auto& [n, e] : names)
            if (n == name) {
                out = e;
                return true;
            }
        return false;
    }
    // The raw value under `key` (null when absent), for readers of their own; marks it read.
    const nlohmann::json& raw(const char* key);
    // Marks keys read that are handled elsewhere (a reference resolved later, say).
    void markRead(const char* key);

    const nlohmann::json& data() const { return data_; }

private:
    Fields(const nlohmann::json& data, bool judged);

    const nlohmann::json& data_;
};

// Collects the keys read from one component's data while it loads. Templates opens one per
// component; readers over other data are not recorded.
class FieldsRecord {
public:
    explicit FieldsRecord(const nlohmann::json& data);
    ~FieldsRecord();
    FieldsRecord(const FieldsRecord&) = delete;
    FieldsRecord& operator=(const FieldsRecord&) = delete;

    // Whether the component read its data through `Fields` at all (a component still on a
    // reader of its own is not judged).
    bool used() const { return used_; }
    // Keys of the data that were not read, in the data's order.
    std::vector<std::string> unread() const;

    // Called by Fields: records `key` when `data` is the data being loaded.
    static void noteRead(const nlohmann::json& data, const char* key);
    static void noteUse(const nlohmann::json& data);

private:
    const nlohmann::json& data_;
    FieldsRecord* previous_ = nullptr;
    bool used_ = false;
    // A component reads a handful of keys: a short list beats a tree of them.
    std::vector<std::string> read_;
};

}  // namespace platform
