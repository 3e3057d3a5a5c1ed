#include "player/InputFrame_Manager.h"

#include "core/FrameTrace.h"
#include "player/PlayerController.h"

namespace tobrin {

void InputFrame_Manager::InputUpdate() {
    FrameTrace::note("InputFrame_Manager.InputUpdate");
    if (PlayerController* runner = PlayerController::instance.get())
        runner->Player_Update();
}

}  // namespace tobrin
