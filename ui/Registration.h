#pragma once

namespace tobrin {

// Every component type of ui/ that templates may name. Runs once per process; app/ calls it.
void RegisterUiTypes();

}  // namespace tobrin
