#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"

namespace tobrin {

// One avatar the player owns in the profile's avatar chooser: a store avatar or a claimed
// achievement's badge. Pressing its button wears it as the profile picture. Its parts are the
// objects below it named as the fields.
class ProfileAvatarContent : public platform::Component {
public:
    PLATFORM_COMPONENT(ProfileAvatarContent, platform::Component)

    platform::Ref<platform::GameObject> avatar, selected, equip;
    std::string avatarName;
    bool saveStore = true;  // true: a store avatar ("avatar" bundle); false: a badge

    void awake() override;

    // Shows the picture of `name` from its bundle; marked when it is the worn one.
    void Set(const std::string& name, bool isAvatar);
    // Marked (and the row marked before unmarked) or not.
    void UpdateEquip(bool equiped);
    // Wears it: the record's avatar, saved; the profile's picture follows.
    void Equip();

    // The bundle the picture of `name` comes from.
    static const char* BundleFor(bool isAvatar) { return isAvatar ? "avatar" : "achievements"; }

    static void registerTypes();
};

}  // namespace tobrin
