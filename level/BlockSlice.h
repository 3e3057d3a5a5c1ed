#pragma once
#include "platform/core/Object.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/render/Renderer.h"

namespace tobrin {

// One removable piece of a block's floor: its picture and its floor collider. Removing it
// opens a hole the runner falls through.
class BlockSlice {
public:
    platform::Ref<platform::Renderer> rend;
    platform::Ref<platform::BoxCollider2D> coll;
    bool canBeRemoved = true;

    // Opens (false) or closes (true) the hole; `justPoison` only switches the hole's poison
    // effect on or off.
    void SetActive(bool active, bool justPoison);
    bool GetActive() const { return isActive; }

    // The layers of a present and of a removed slice's collider: the project's "Ground" and
    // "RemovedFloor" layers (10 and 18 where the project names none).
    static int GroundLayer();
    static int RemovedFloorLayer();
    // Names layer 18 "RemovedFloor", touching nothing, unless the project names it already.
    static void EnsureRemovedFloorLayer();

    static constexpr int kDefaultGroundLayer = 10;
    static constexpr int kDefaultRemovedFloorLayer = 18;

private:
    bool isActive = true;
};

}  // namespace tobrin
