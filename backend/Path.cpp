/*
 * Holds a tree location as a list of keys and does all comparing and cutting on whole keys, not on
 * text. Outside text comes in through the parser, which applies the key and depth rules; the
 * methods that build a path from another one return a new object and check neither rule again.
 */
#include "backend/Path.h"

namespace backend {

bool Path::validKey(std::string_view key) {
    if (key.empty() || key.size() > maxKeyBytes)
        return false;
    // Reading the bytes as unsigned keeps UTF-8 bytes from 0x80 up out of the control character
    // test, where a signed char would be negative and fail.
    for (unsigned char c : key) {
        if (c < 0x20 || c == 0x7F)
            return false;
        switch (c) {
            case '.':
            case '$':
            case '#':
            case '[':
            case ']':
            case '/':
                return false;
            default:
                break;
        }
    }
    return true;
}

std::optional<Path> Path::parse(std::string_view text, std::string* error) {
    std::vector<std::string> segments;
    size_t start = 0;
    // The bound includes the end of the text, so the piece after the last slash is seen as well;
    // "/a//b/" gives a and b, and "" or "/" gives the root.
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view key = text.substr(start, end - start);
        if (!key.empty()) {
            if (!validKey(key)) {
                if (error)
                    *error =
                        "Invalid path: keys must be non-empty, at most 768 bytes, and not "
                        "contain '.', '#', '$', '[', ']', '/' or control characters";
                return std::nullopt;
            }
            segments.emplace_back(key);
        }
        start = end + 1;
    }
    // 31 keys pass and 32 are refused.
    if (segments.size() >= maxDepth) {
        if (error)
            *error = "Path is too deep";
        return std::nullopt;
    }
    return Path(std::move(segments));
}

Path Path::child(const std::string& key) const {
    Path p = *this;
    p.segments_.push_back(key);
    return p;
}

Path Path::join(const Path& rest) const {
    Path p = *this;
    p.segments_.insert(p.segments_.end(), rest.segments_.begin(), rest.segments_.end());
    return p;
}

Path Path::parent() const {
    Path p = *this;
    if (!p.segments_.empty())
        p.segments_.pop_back();
    return p;
}

// Whole keys are compared, so /a contains /a/b but not /ab, and the root contains every path.
bool Path::contains(const Path& other) const {
    if (other.size() < size())
        return false;
    for (size_t i = 0; i < size(); ++i)
        if (segments_[i] != other.segments_[i])
            return false;
    return true;
}

// Call this only when contains(descendant) holds: the first size() keys are skipped without a
// check, and a shorter path would put the start iterator past the end.
Path Path::relative(const Path& descendant) const {
    return Path(std::vector<std::string>(descendant.segments_.begin() + size(),
                                         descendant.segments_.end()));
}

std::string Path::toString() const {
    if (segments_.empty())
        return "/";
    std::string out;
    for (const std::string& s : segments_)
        out += "/" + s;
    return out;
}

std::string Path::storageKey() const {
    std::string out;
    for (size_t i = 0; i < segments_.size(); ++i) {
        if (i)
            out += '/';
        out += segments_[i];
    }
    return out;
}

}  // namespace backend
