#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tobrin {

// One named random stream: a fixed list of values 0..99 handed out in order, repeating with
// the period of its length.
class SeedProperty {
public:
    std::string seedPropertyName;
    std::vector<int32_t> indexList;

    // The next raw value; -1 for a stream without entries.
    int32_t Get();
    // The value the next Get returns, without taking it; -1 for a stream without entries.
    int32_t Peek() const;
    // Back to the first entry (done by seeding).
    void Rewind() { currentIndex = 0; }

private:
    int32_t currentIndex = 0;
};

}  // namespace tobrin
