/*
 * Walks an index round a fixed list: Get returns the current entry and moves on, Peek returns the
 * same entry without moving.
 */
#include "level/SeedProperty.h"

namespace tobrin {

int32_t SeedProperty::Get() {
    if (indexList.empty())
        return -1;
    if (currentIndex < 0 || static_cast<size_t>(currentIndex) >= indexList.size())
        currentIndex = 0;
    const int32_t value = indexList[static_cast<size_t>(currentIndex)];
    ++currentIndex;
    if (static_cast<size_t>(currentIndex) >= indexList.size())
        currentIndex = 0;
    return value;
}

int32_t SeedProperty::Peek() const {
    if (indexList.empty())
        return -1;
    // Peek is const and cannot reset the index, so it answers with the entry Get would restart
    // from.
    if (currentIndex < 0 || static_cast<size_t>(currentIndex) >= indexList.size())
        return indexList[0];
    return indexList[static_cast<size_t>(currentIndex)];
}

}  // namespace tobrin
