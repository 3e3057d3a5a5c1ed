#pragma once

namespace tobrin {

// Every component type of services/ that templates may name. Runs once per process; app/ calls it.
void RegisterServicesTypes();

}  // namespace tobrin
