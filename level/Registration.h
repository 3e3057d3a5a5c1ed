#pragma once

namespace tobrin {

// Every component type of level/ that templates may name. Runs once per process; app/ calls it.
void RegisterLevelTypes();

}  // namespace tobrin
