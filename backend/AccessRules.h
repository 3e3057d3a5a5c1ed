#pragma once
#include "backend/Database.h"
#include "backend/Path.h"
#include "backend/Query.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace backend {

// Who sends a request: nobody signed in, a player account, or the operator's database secret.
struct Caller {
    enum class Kind { Guest, Player, Operator };
    Kind kind = Kind::Guest;
    std::string uid;
};

// The game's access rules: every player reads every game record but not another player's
// e-mail, writes only under its own node, and touches another player's social record only
// through the friend operations; server values are read-only.
class AccessRules {
public:
    static bool canRead(const Caller& caller, const Path& path);
    // Removes what the caller may not see from a value read at `path` (output form).
    static void filter(const Caller& caller, const Path& path, nlohmann::json& value);
    // True when `filter` may remove something below `path`.
    static bool filters(const Caller& caller, const Path& path);
    // False when a query at `location` would let the caller sort or range over what he may
    // not read.
    static bool canQuery(const Caller& caller, const Path& location, const Query& query);
    // False when no write at or below `path` can be allowed, decided before the body is read.
    static bool mayWriteBelow(const Caller& caller, const Path& path);
    static bool canWrite(const Caller& caller, const Database::View& view,
                         const std::vector<Database::Change>& changes);
};

}  // namespace backend
