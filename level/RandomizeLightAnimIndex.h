#pragma once
#include "platform/core/Component.h"

namespace tobrin {

// A light of a block whose flicker pattern is picked at random: the animation's "Index".
class RandomizeLightAnimIndex : public platform::Component {
public:
    PLATFORM_COMPONENT(RandomizeLightAnimIndex, platform::Component)

    void awake() override { Randomize(); }
    // Draws 0..9 from the global generator at every quality (a recording does not carry the
    // setting); the index is the draw above the lowest quality, else the still light 10.
    void Randomize();
    int Index() const { return index; }
    static void registerType();

    static constexpr int kPatterns = 10;

private:
    int index = kPatterns;
};

}  // namespace tobrin
