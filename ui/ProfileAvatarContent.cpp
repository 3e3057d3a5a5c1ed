#include "ui/ProfileAvatarContent.h"

#include "audio/SoundManager.h"
#include "boot/AssetBundle_Manager.h"
#include "platform/core/Template.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "services/DataManager.h"
#include "ui/HUDButtons.h"
#include "ui/HUD_Manager.h"

namespace tobrin {
using namespace platform;

namespace {

void setActive(GameObject* g, bool on) {
    if (g && g->activeSelf() != on)
        g->setActive(on);
}

}  // namespace

void ProfileAvatarContent::registerTypes() {
    ComponentRegistry::add<ProfileAvatarContent>("ProfileAvatarContent");
}

void ProfileAvatarContent::awake() {
    GameObject* self = gameObject();
    avatar = Ui::findObject(self, "avatar");
    selected = Ui::findObject(self, "selected");
    GameObject* button = Ui::findObject(self, "equip");
    equip = button ? button : self;
    if (UiButton* b = equip->getComponent<UiButton>())
        b->onClick([row = Ref<ProfileAvatarContent>(this)] {
            if (row)
                row->Equip();
        });
}

void ProfileAvatarContent::Set(const std::string& name, bool isAvatar) {
    avatarName = name;
    saveStore = isAvatar;
    if (UiImage* image = avatar ? avatar->getComponent<UiImage>() : nullptr) {
        const AssetBundle_Manager* bundles = AssetBundle_Manager::instance.get();
        image->spriteName = name;
        image->setSprite(bundles ? bundles->Load_Sprite_FromBundle(name, BundleFor(isAvatar))
                                 : nullptr);
    }
    const DataManager* dm = DataManager::instance.get();
    UpdateEquip(dm && dm->firebaseGameData.activeIcon == name);
}

void ProfileAvatarContent::UpdateEquip(bool equiped) {
    setActive(selected.get(), equiped);
    if (UiButton* b = equip ? equip->getComponent<UiButton>() : nullptr)
        b->interactable = !equiped;
    if (!equiped)
        return;
    if (HUD_Manager* hud = HUD_Manager::instance.get()) {
        if (ProfileAvatarContent* before = hud->equipped.get(); before && before != this)
            before->UpdateEquip(false);
        hud->equipped = this;
    }
}

void ProfileAvatarContent::Equip() {
    if (SoundManager* s = SoundManager::instance.get())
        s->PlaySound("EquipSound", 1, 0);
    if (DataManager* dm = DataManager::instance.get()) {
        dm->firebaseGameData.activeIcon = avatarName;
        dm->Call_Firebase_Save_Game();
    }
    // The profile on screen is the player's own: its picture takes this one.
    HUDButtons* menu = HUDButtons::profileMenuInstance.get();
    UiImage* mine = avatar ? avatar->getComponent<UiImage>() : nullptr;
    if (UiImage* profile = menu ? Ui::find<UiImage>(menu->gameObject(), "profileAvatar") : nullptr;
        profile && mine) {
        profile->spriteName = mine->spriteName;
        profile->setSprite(mine->sprite());
    }
    UpdateEquip(true);
}

}  // namespace tobrin
