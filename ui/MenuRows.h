#pragma once
#include <functional>
#include <string>
#include <vector>

namespace platform {
class GameObject;
}

namespace tobrin {

// The row objects of a list menu under `content` (the children `isRow` accepts), made up to
// `count` from the template `rowTemplate` of the "menu" bundle, or the extra ones taken away
// at once (their destruction waits for the frame's end). A row keeps its object while the list
// keeps its length, so redrawing changes texts, not objects.
std::vector<platform::GameObject*> SyncRowObjects(
    platform::GameObject* content, size_t count, const std::string& rowTemplate,
    const std::function<bool(platform::GameObject*)>& isRow);

}  // namespace tobrin
