#include "boot/Registration.h"

namespace tobrin {

// None yet: the bundle manager, the scene controller and the intro are made in code (GameBoot,
// GameManager), never named by a template.
void RegisterBootTypes() {}

}  // namespace tobrin
