#pragma once
#include <string>

#include "platform/core/Component.h"
#include "powerups/PowerUp.h"

namespace tobrin {

// A power-up item placed by a block: shows the look of its item name and, when the runner
// touches it, starts the power-up it grants (a skull grants one chosen at placing).
class GameItem : public platform::Component {
public:
    PLATFORM_COMPONENT(GameItem, platform::Component)

    // Gives the item its name ("Skull" or a power-up's name): the name is in the scene and
    // blocked for new items for a while; the matching look under "Model Container" shows.
    void SetItem(const std::string& item);
    // The runner touched it: starts its power-up once.
    void Pickup();
    // When destroyed unpicked, its name leaves the scene (a picked one's leaves with its
    // power-up).
    void onDestroy() override;

    const std::string& item() const { return thisItem_; }
    const PowerUp& grants() const { return powerUp_; }
    bool picked() const { return picked_; }

    static void registerType();

private:
    std::string thisItem_;
    PowerUp powerUp_;
    bool picked_ = false;
};

}  // namespace tobrin
