#pragma once

namespace tobrin {

// Every component type of player/ that templates may name. Runs once per process; app/ calls it.
void RegisterPlayerTypes();

}  // namespace tobrin
