#include "ui/HUDButtons.h"

namespace tobrin {

void HUDButtons::registerOptions() {}

}  // namespace tobrin
