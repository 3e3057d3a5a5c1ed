#include "ui/HUDButtons.h"

namespace tobrin {

void HUDButtons::registerSocial() {}

}  // namespace tobrin
