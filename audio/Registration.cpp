#include "audio/Registration.h"

namespace tobrin {

// None yet: the sound and music managers are made in code by GameBoot, never named by a
// template.
void RegisterAudioTypes() {}

}  // namespace tobrin
