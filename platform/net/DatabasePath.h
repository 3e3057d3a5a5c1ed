#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A location in the backend's JSON database, built segment by segment. Every segment is
// checked as a database key before it joins the path, so a name or id that another player
// wrote can never climb out of its node or add query text; an invalid path carries the reason
// and is refused by every client before any request.
class DatabasePath {
public:
    static constexpr size_t kMaxKeyBytes = 768;
    static constexpr size_t kMaxDepth = 31;

    DatabasePath() = default;  // the root
    // "users/abc/gameData": each segment between slashes checked as a key.
    static DatabasePath parse(std::string_view slashPath);

    // One key: refused when it holds any of . $ # [ ] / or a control character, is empty or
    // too long.
    DatabasePath child(std::string_view key) const;
    // Several keys written with slashes ("gameData/username").
    DatabasePath childPath(std::string_view slashPath) const;
    // An account id: refused unless it matches the account-id pattern (letters, digits,
    // '-' and '_', 1 to 128 of them).
    DatabasePath account(std::string_view id) const;

    bool valid() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    bool isRoot() const { return segments_.empty(); }
    const std::vector<std::string>& segments() const { return segments_; }
    // The last segment ("" for the root).
    std::string key() const { return segments_.empty() ? std::string() : segments_.back(); }
    // "users/abc/gameData" as written, and with each segment percent-encoded for a URL.
    std::string toString() const;
    std::string encoded() const;

    static bool isAccountId(std::string_view id);
    static bool isValidKey(std::string_view key, std::string* why = nullptr);

private:
    DatabasePath invalid(std::string why) const;

    std::vector<std::string> segments_;
    std::string error_;
};

}  // namespace platform
