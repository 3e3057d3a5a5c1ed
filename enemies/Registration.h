#pragma once

namespace tobrin {

// Every component type of enemies/ that templates may name. Runs once per process; app/ calls it.
void RegisterEnemiesTypes();

}  // namespace tobrin
