#pragma once

namespace tobrin {

// Every component type of core/ that templates may name. Runs once per process; app/ calls it.
void RegisterCoreTypes();

}  // namespace tobrin
