#pragma once

namespace tobrin {

// Every component type of boot/ that templates may name. Runs once per process; app/ calls it.
void RegisterBootTypes();

}  // namespace tobrin
