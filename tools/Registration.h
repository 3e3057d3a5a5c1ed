#pragma once

namespace tobrin {

// Every component type of tools/ that templates may name. Runs once per process; app/ calls it.
void RegisterToolsTypes();

}  // namespace tobrin
