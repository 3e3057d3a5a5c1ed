#pragma once

namespace tobrin {

// Every component type of economy/ that templates may name. Runs once per process; app/ calls it.
void RegisterEconomyTypes();

}  // namespace tobrin
