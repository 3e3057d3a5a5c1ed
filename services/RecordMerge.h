#pragma once
#include "services/RecordJson.h"

namespace tobrin::records {

// Three-way merge of a stored record that two writers changed from the same `base`: what
// `ours` changed and what `theirs` changed are both kept. Field by field: a field only one
// side changed takes that side's value; where both changed it, ours wins. Lists of texts
// (owned items, friends) are sets of additions and removals, so both sides' additions and
// removals survive; lists of numbers (progress by index) merge entry by entry. Nested objects
// merge the same way. A null base (nothing known in common) keeps ours and adds their list
// entries.
Json Merge(const Json& base, const Json& ours, const Json& theirs);

}  // namespace tobrin::records
