#include "powerups/Registration.h"

#include "powerups/JetpackDog.h"
#include "powerups/PowerUpManager.h"
#include "powerups/Projectile.h"
#include "powerups/SamuraiDog.h"

namespace tobrin {

void RegisterPowerUpsTypes() {
    static bool done = false;
    if (done)
        return;
    done = true;
    // The power-up manager brings the buff icon.
    PowerUpManager::registerType();
    JetpackDog::registerType();
    SamuraiDog::registerType();
    Projectile::registerType();
}

}  // namespace tobrin
