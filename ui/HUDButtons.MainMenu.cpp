#include "ui/HUDButtons.h"

namespace tobrin {

void HUDButtons::registerMainMenu() {}

}  // namespace tobrin
