/*
 * Treats an ordinary zombie and a special one alike: Of fills at most one of the two pointers, and
 * the other methods branch on whichever is set, so a hit that found neither is simply not alive.
 */
#include "enemies/EnemyHit.h"

#include "enemies/Zombie.h"
#include "enemies/ZombieSpecial.h"

namespace tobrin {
using namespace platform;

EnemyHit EnemyHit::Of(const GameObject* g) {
    EnemyHit hit;
    if (!g)
        return hit;
    hit.zombie = g->getComponentInParent<Zombie>();
    if (!hit.zombie)
        hit.special = g->getComponentInParent<ZombieSpecial>();
    return hit;
}

bool EnemyHit::Tagged(const GameObject* g) {
    for (; g; g = g->parent())
        if (g->compareTag("Zombie"))
            return true;
    return false;
}

bool EnemyHit::Alive() const {
    return zombie ? !zombie->beenKilled : special && !special->dead;
}

GameObject* EnemyHit::Object() const {
    return zombie ? zombie->gameObject() : special ? special->gameObject() : nullptr;
}

// Only a living target gets past the first check, so the tally and the word come once per death,
// and the last branch can use special without a null test.
bool EnemyHit::Kill(const std::string& word, const std::function<void()>& counted) const {
    if (!Alive())
        return false;
    if (counted)
        counted();
    KillNow();
    if (zombie)
        zombie->InstanceImpactSprite(word.empty() ? Zombie::GetOnomatopeya() : word);
    else
        special->InstanceImpactSprite(word.empty() ? ZombieSpecial::GetOnomatopeya() : word, true);
    return true;
}

void EnemyHit::KillNow() const {
    if (zombie)
        zombie->Kill();
    else if (special)
        special->Kill();
}

}  // namespace tobrin
