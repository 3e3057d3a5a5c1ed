#pragma once
#include <functional>
#include <string>

#include "platform/core/GameObject.h"

namespace tobrin {

class Zombie;
class ZombieSpecial;

// The zombie an object belongs to, ordinary or special, as one thing the runner, the pets and
// the rocket can ask whether it still lives and can kill with an impact word.
struct EnemyHit {
    Zombie* zombie = nullptr;          // an ordinary zombie is looked for first
    ZombieSpecial* special = nullptr;  // only when the object is no ordinary zombie

    static EnemyHit Of(const platform::GameObject* g);
    // Whether the object or one of its parents is tagged "Zombie".
    static bool Tagged(const platform::GameObject* g);

    bool Alive() const;
    platform::GameObject* Object() const;
    // Unless it is dead already: `counted` (the killer's tally), the kill, then `word` (the
    // zombie's own word when empty). Returns whether it died now.
    bool Kill(const std::string& word = {}, const std::function<void()>& counted = {}) const;
    // The kill alone, dead or not and without a word: the block's clearing on a revive and the
    // runner's block break (a second kill plays the death sound again).
    void KillNow() const;
};

}  // namespace tobrin
