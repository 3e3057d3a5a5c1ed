/*
 * Builds database locations out of checked keys and writes them as plain or URL text. The building
 * methods return a new path and leave the one they are called on unchanged. The first refusal
 * stays in error_ and later steps pass it along, so a chain of calls needs only one check of
 * valid() at its end.
 */
#include "platform/net/DatabasePath.h"

#include "platform/net/HttpClient.h"

namespace platform {

namespace {

constexpr size_t kMaxAccountIdLength = 128;

}  // namespace

bool DatabasePath::isValidKey(std::string_view key, std::string* why) {
    auto fail = [&](const char* reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (key.empty())
        return fail("an empty key");
    if (key.size() > kMaxKeyBytes)
        return fail("a key longer than 768 bytes");
    // Read as unsigned because bytes from 0x80 up, as in UTF-8 text, could be negative as plain
    // char and would then pass for control characters.
    for (unsigned char c : key) {
        if (c < 0x20 || c == 0x7F)
            return fail("a key with a control character");
        // Since '/' is refused, child("a/b") fails, while childPath("a/b") adds two segments.
        if (c == '.' || c == '$' || c == '#' || c == '[' || c == ']' || c == '/')
            return fail("a key with one of . $ # [ ] /");
    }
    return true;
}

bool DatabasePath::isAccountId(std::string_view id) {
    if (id.empty() || id.size() > kMaxAccountIdLength)
        return false;
    for (char c : id)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_'))
            return false;
    return true;
}

DatabasePath DatabasePath::invalid(std::string why) const {
    DatabasePath p = *this;
    if (p.error_.empty())
        p.error_ = std::move(why);
    return p;
}

DatabasePath DatabasePath::parse(std::string_view slashPath) {
    return DatabasePath().childPath(slashPath);
}

DatabasePath DatabasePath::child(std::string_view key) const {
    if (!valid())
        return *this;
    std::string why;
    if (!isValidKey(key, &why))
        return invalid("the path would hold " + why);
    // A path may hold 31 segments; adding the 32nd is refused.
    if (segments_.size() >= kMaxDepth)
        return invalid("the path is too deep");
    DatabasePath p = *this;
    p.segments_.emplace_back(key);
    return p;
}

DatabasePath DatabasePath::childPath(std::string_view slashPath) const {
    DatabasePath p = *this;
    size_t start = 0;
    // After the last part, start is one past the size, which ends the loop. "/a//b/" adds a and b,
    // and an empty text adds nothing.
    while (start <= slashPath.size()) {
        size_t end = slashPath.find('/', start);
        if (end == std::string_view::npos)
            end = slashPath.size();
        std::string_view part = slashPath.substr(start, end - start);
        // Leading, trailing and doubled slashes are tolerated, as the service does.
        if (!part.empty())
            p = p.child(part);
        start = end + 1;
    }
    return p;
}

// Stricter than child(): "a b" is a valid key but not an account id.
DatabasePath DatabasePath::account(std::string_view id) const {
    if (!isAccountId(id))
        return invalid("an account id that is not letters, digits, '-' and '_'");
    return child(id);
}

std::string DatabasePath::toString() const {
    std::string out;
    for (const std::string& s : segments_) {
        if (!out.empty())
            out += '/';
        out += s;
    }
    return out;
}

std::string DatabasePath::encoded() const {
    std::string out;
    for (const std::string& s : segments_) {
        if (!out.empty())
            out += '/';
        // Segments are encoded one by one so that the slashes between them stay separators.
        out += HttpClient::encode(s);
    }
    return out;
}

}  // namespace platform
