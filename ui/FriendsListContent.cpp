#include "ui/FriendsListContent.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "audio/SoundManager.h"
#include "platform/core/Fields.h"
#include "platform/core/Template.h"
#include "platform/render/DisplayList.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"
#include "services/FirebaseManager.h"

namespace tobrin {
using namespace platform;

namespace {

void setActive(GameObject* g, bool on) {
    if (g && g->activeSelf() != on)
        g->setActive(on);
}

void setText(GameObject* g, const std::string& text) {
    if (UiText* t = g ? g->getComponent<UiText>() : nullptr)
        t->text = text;
}

void onPress(GameObject* g, FriendsListContent* row, void (FriendsListContent::*handler)()) {
    if (UiButton* button = g ? g->getComponent<UiButton>() : nullptr)
        button->onClick([self = Ref<FriendsListContent>(row), handler] {
            if (self)
                (self.get()->*handler)();
        });
}

}  // namespace

void FriendsListContent::registerTypes() {
    ComponentRegistry::add<FriendsListContent>("FriendsListContent");
    ComponentRegistry::add<FriendsListView>("FriendsListView");
}

void FriendsListContent::load(const nlohmann::json& data) {
    Component::load(data);
    Fields f(data);
    f.getColor("lightColor", lightColor);
    f.getColor("darkColor", darkColor);
}

void FriendsListContent::awake() {
    GameObject* self = gameObject();
    auto find = [self](const char* name) { return Ui::findObject(self, name); };
    GameObject* background = find("panel");
    panel = background ? background : self;
    avatarImage = find("avatarImage");
    usernameText = find("usernameText");
    scoreText = find("scoreText");
    pendingObj = find("pendingObj");
    friendObj = find("friendObj");
    acceptButton = find("acceptButton");
    denyButton = find("denyButton");
    onPress(self, this, &FriendsListContent::Press);
    onPress(acceptButton.get(), this, &FriendsListContent::Accept);
    onPress(denyButton.get(), this, &FriendsListContent::Deny);
}

void FriendsListContent::UpdateFriendState(bool isFriendRow) {
    isFriend = isFriendRow;
    setActive(pendingObj.get(), !isFriendRow);
    setActive(friendObj.get(), isFriendRow);
}

void FriendsListContent::Set(const HUD_Manager::FriendRow& row) {
    const bool same = saveID == row.id && isFriend == row.isFriend;
    saveID = row.id;
    ready = row.ready;
    // An accepted request keeps its controls hidden until the list comes back.
    if (!same)
        UpdateFriendState(row.isFriend);
    setText(usernameText.get(), row.username);
    setText(scoreText.get(), row.score);
    if (UiImage* image = avatarImage ? avatarImage->getComponent<UiImage>() : nullptr) {
        image->spriteName = row.avatar;
        image->setSprite(row.avatar.empty() ? nullptr : DisplayList::resolveSprite(row.avatar));
    }
    const HUD_Manager* hud = HUD_Manager::instance.get();
    const bool light = hud ? row.panel == hud->leaderboardPlayerLight
                           : row.panel.find("Dark") == std::string::npos;
    if (UiImage* image = panel ? panel->getComponent<UiImage>() : nullptr) {
        const SpriteAsset* sprite = DisplayList::resolveSprite(row.panel);
        image->spriteName = row.panel;
        image->setSprite(sprite);
        image->color = sprite ? Color{1, 1, 1, 1} : light ? lightColor : darkColor;
    }
}

void FriendsListContent::Accept() {
    setActive(pendingObj.get(), false);
    if (FirebaseManager* fm = FirebaseManager::instance.get())
        fm->startRoutine(fm->AcceptFriend(saveID));
}

void FriendsListContent::Deny() {
    if (FirebaseManager* fm = FirebaseManager::instance.get())
        fm->startRoutine(fm->DenyFriend(saveID));
    // The row leaves the list's state; the next draw takes its object away.
    if (HUD_Manager* hud = HUD_Manager::instance.get()) {
        auto& rows = hud->friendRows;
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [this](const HUD_Manager::FriendRow& r) {
                                      return !r.isFriend && r.id == saveID;
                                  }),
                   rows.end());
        ++hud->friendRowsRevision;
    }
}

void FriendsListContent::Press() {
    if (SoundManager* s = SoundManager::instance.get())
        s->PlaySound("HudButtonPress", 1, 0);
    if (HUD_Manager* hud = HUD_Manager::instance.get()) {
        hud->ProfileToLoad(saveID);
        hud->ProfileState(true);
    }
}

// ---- The menu ----

void FriendsListView::load(const nlohmann::json& data) {
    Component::load(data);
    Fields f(data);
    f.get("rowTemplate", rowTemplate);
    f.get("rowHeight", rowHeight);
}

void FriendsListView::find() {
    found = true;
    GameObject* self = gameObject();
    content = Ui::findObject(self, "contentContainer");
    scroll = Ui::findObject(self, "friendsScroll");
    loading = Ui::findObject(self, "friendsLoading");
    anonymous = Ui::findObject(self, "friendsAnonymous");
    search = Ui::findObject(self, "friendsSearchContainer");
}

void FriendsListView::lateUpdate() {
    if (HUD_Manager* hud = HUD_Manager::instance.get())
        hud->DrawFriendsMenu(*this);
}

}  // namespace tobrin
