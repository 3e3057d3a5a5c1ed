/*
 * Reads the rules JSON and flattens its index declarations into a list of location pattern and
 * index name pairs. Loading walks the tree recursively and replaces the list; the lookups then
 * scan that list and never go back to the JSON. A pattern key starting with '$' stands for any
 * single key.
 */
#include "backend/RulesFile.h"

#include "backend/ServerLog.h"

#include <fstream>
#include <sstream>

namespace backend {

using nlohmann::json;

namespace {

// `at` is the path of the node being visited, shared by the whole recursion, so each push needs
// its pop. An array of names yields one pair per name, all with the same path; names that are not
// strings are skipped.
void collect(const json& node, std::vector<std::string>& at,
             std::vector<std::pair<std::vector<std::string>, std::string>>& out) {
    if (!node.is_object())
        return;
    for (auto it = node.begin(); it != node.end(); ++it) {
        if (it.key() == ".indexOn") {
            if (it->is_string())
                out.emplace_back(at, it->get<std::string>());
            else if (it->is_array())
                for (const json& name : *it)
                    if (name.is_string())
                        out.emplace_back(at, name.get<std::string>());
        } else if (!it.key().empty() && it.key()[0] != '.') {
            // Other keys starting with '.' and empty keys are not descended into, so each key in a
            // pattern has a first character to test for '$'.
            at.push_back(it.key());
            collect(*it, at, out);
            at.pop_back();
        }
    }
}

}  // namespace

bool RulesFile::load(const std::string& file) {
    std::ifstream in(file);
    if (!in) {
        ServerLog::error("rules file not found: " + file);
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return loadText(text.str());
}

bool RulesFile::loadText(const std::string& text) {
    // The last argument lets the parser skip comments in the file; the one before it makes bad
    // JSON a discarded value instead of an exception.
    json rules = json::parse(text, nullptr, false, true);
    if (rules.is_discarded() || !rules.contains("rules")) {
        ServerLog::error("rules file is not a JSON object with \"rules\"");
        return false;
    }
    std::vector<std::string> at;
    std::vector<std::pair<std::vector<std::string>, std::string>> found;
    collect(rules["rules"], at, found);
    // Old entries are cleared only after the new text has parsed, so a failed load leaves the
    // previous ones in force.
    entries_.clear();
    for (auto& [pattern, name] : found)
        entries_.push_back({pattern, name});
    return true;
}

// Lengths must be equal: users/$id matches /users/42, but neither /users nor /users/42/name.
bool RulesFile::isIndexed(const Path& location, const std::string& name) const {
    for (const Entry& e : entries_) {
        if (e.name != name || e.pattern.size() != location.size())
            continue;
        bool match = true;
        for (size_t i = 0; i < e.pattern.size() && match; ++i)
            match = e.pattern[i][0] == '$' || e.pattern[i] == location[i];
        if (match)
            return true;
    }
    return false;
}

std::vector<Database::IndexSpec> RulesFile::fixedIndexes() const {
    std::vector<Database::IndexSpec> out;
    for (const Entry& e : entries_) {
        bool fixed = true;
        for (const std::string& s : e.pattern)
            fixed = fixed && s[0] != '$';
        if (fixed)
            out.push_back({Path(e.pattern), e.name});
    }
    return out;
}

}  // namespace backend
