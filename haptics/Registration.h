#pragma once

namespace tobrin {

// Every component type of haptics/ that templates may name. Runs once per process; app/ calls it.
void RegisterHapticsTypes();

}  // namespace tobrin
