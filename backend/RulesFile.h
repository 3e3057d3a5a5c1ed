#pragma once
#include "backend/Database.h"
#include "backend/Path.h"

#include <string>
#include <vector>

namespace backend {

// The `.indexOn` entries of the database rules file: which locations may be queried by which
// child or by value. Locations may hold `$name` wildcards.
class RulesFile {
public:
    bool load(const std::string& file);
    bool loadText(const std::string& text);
    bool isIndexed(const Path& location, const std::string& name) const;
    // The indexes at locations without wildcards, kept sorted by the database.
    std::vector<Database::IndexSpec> fixedIndexes() const;

private:
    struct Entry {
        std::vector<std::string> pattern;
        std::string name;
    };
    std::vector<Entry> entries_;
};

}  // namespace backend
