#pragma once

namespace tobrin {

// Every component type of powerups/ that templates may name. Runs once per process; app/ calls it.
void RegisterPowerUpsTypes();

}  // namespace tobrin
