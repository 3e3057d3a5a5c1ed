#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace backend {

// A location in the database tree: a list of keys from the root, checked against the key rules.
class Path {
public:
    static constexpr size_t maxKeyBytes = 768;
    static constexpr size_t maxDepth = 32;

    Path() = default;
    explicit Path(std::vector<std::string> segments) : segments_(std::move(segments)) {}

    // Splits "/a/b" (empty segments ignored); nullopt and a message when a key breaks the rules.
    static std::optional<Path> parse(std::string_view text, std::string* error = nullptr);
    static bool validKey(std::string_view key);

    const std::vector<std::string>& segments() const { return segments_; }
    size_t size() const { return segments_.size(); }
    bool isRoot() const { return segments_.empty(); }
    const std::string& operator[](size_t i) const { return segments_[i]; }
    const std::string& back() const { return segments_.back(); }

    Path child(const std::string& key) const;
    Path join(const Path& rest) const;
    Path parent() const;
    // True when this path is `other` or one of its ancestors.
    bool contains(const Path& other) const;
    // The part of `descendant` below this path ("/" when equal).
    Path relative(const Path& descendant) const;

    // "/a/b"; the root is "/".
    std::string toString() const;
    // "a/b"; the root is "".
    std::string storageKey() const;

    bool operator==(const Path& other) const = default;

private:
    std::vector<std::string> segments_;
};

}  // namespace backend
