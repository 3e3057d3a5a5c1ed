#pragma once
#include <string>

#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "ui/HUD_Manager.h"

namespace tobrin {

// One row of the friends menu: avatar, user name and best distance of a friend or of a player
// whose request waits; a request's row carries Accept and Deny, pressing the row opens that
// player's profile. Its parts are the objects below it named as the fields.
class FriendsListContent : public platform::Component {
public:
    PLATFORM_COMPONENT(FriendsListContent, platform::Component)

    platform::Ref<platform::GameObject> panel, avatarImage, usernameText, scoreText, pendingObj,
        friendObj, acceptButton, denyButton;
    std::string saveID;  // the player's user id
    bool isFriend = false;
    bool ready = false;  // the row's record has arrived (or failed)

    platform::Color lightColor{0.14f, 0.20f, 0.28f, 1};
    platform::Color darkColor{0.10f, 0.15f, 0.21f, 1};

    void awake() override;
    void load(const nlohmann::json& data) override;

    // Shows one row of the menu's state.
    void Set(const HUD_Manager::FriendRow& row);
    // Accept or deny controls for a request, the friend's marker for a friend.
    void UpdateFriendState(bool isFriendRow);
    // A request accepted: its controls go at once, both records change (the list reloads).
    void Accept();
    // A request denied: the own record changes and the row goes.
    void Deny();
    // The button sound; that player's profile, opened over the friends menu.
    void Press();
    bool IsReady() const { return ready; }
    void SetReady(bool state) { ready = state; }

    static void registerTypes();
};

// On the friends menu's panel: draws the rows and the list's parts from the menu manager's
// state each frame (a rebuild only when the state changed).
class FriendsListView : public platform::Component {
public:
    PLATFORM_COMPONENT(FriendsListView, platform::Component)

    std::string rowTemplate = "Friends Row";  // of the "menu" bundle
    float rowHeight = 84;

    int drawnRevision = -1;
    size_t drawnRows = 0;
    bool found = false;
    platform::Ref<platform::GameObject> content, scroll, loading, anonymous, search;
    void find();

    void lateUpdate() override;
    void load(const nlohmann::json& data) override;
};

}  // namespace tobrin
