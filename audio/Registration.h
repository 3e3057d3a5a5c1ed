#pragma once

namespace tobrin {

// Every component type of audio/ that templates may name. Runs once per process; app/ calls it.
void RegisterAudioTypes();

}  // namespace tobrin
