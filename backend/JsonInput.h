#pragma once
#include <nlohmann/json.hpp>

#include <cstddef>
#include <string_view>

namespace backend {

// JSON from outside the server. Copying, printing and comparing a value recurse into it, so
// text nested deeper than the tree allows is refused by a counting pass before any value is
// built from it.
class JsonInput {
public:
    // Room for the deepest legal tree plus a server value or ".value" wrapper at the bottom.
    static constexpr size_t maxDepth = 36;

    // Nullopt when the text is not JSON or nests deeper than `depth` levels.
    static std::optional<nlohmann::json> parse(std::string_view text, size_t depth = maxDepth);
};

}  // namespace backend
