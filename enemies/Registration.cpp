/*
 * Calls registerType on each enemy component, with a static flag that turns every call after the
 * first into a no-op.
 */
#include "enemies/Registration.h"

#include "enemies/BatZombie.h"
#include "enemies/BombZombie.h"
#include "enemies/HordeInfo.h"
#include "enemies/Zombie.h"
#include "enemies/ZombieSpecial.h"

namespace tobrin {

void RegisterEnemiesTypes() {
    static bool done = false;
    if (done)
        return;
    done = true;
    HordeInfo::registerType();
    Zombie::registerType();
    ZombieSpecial::registerType();
    BatZombie::registerType();
    BombZombie::registerType();
}

}  // namespace tobrin
