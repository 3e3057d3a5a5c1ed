#pragma once
#include <string>

#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/ui/UiScrollView.h"
#include "ui/HUD_Manager.h"

namespace tobrin {

class LeaderboardScroll;

// One row of the leaderboard menu: rank and trophy, avatar, user name in its colours with its
// shadow, the verified badge, the score; pressing it opens that player's profile. Its parts
// are the objects below it named as the fields.
class LeaderboardContent : public platform::Component {
public:
    PLATFORM_COMPONENT(LeaderboardContent, platform::Component)

    platform::Ref<platform::GameObject> panel, username, usernameShadow, avatar, rank, trophy,
        country, id, score, verificado;
    bool vip = false;
    std::string rowId;  // the row's user id

    // The backgrounds when the row pictures are missing: light, dark and the own row's two.
    platform::Color lightColor{0.14f, 0.20f, 0.28f, 1};
    platform::Color darkColor{0.10f, 0.15f, 0.21f, 1};
    platform::Color lightYouColor{0.20f, 0.40f, 0.24f, 1};
    platform::Color darkYouColor{0.16f, 0.32f, 0.19f, 1};

    void awake() override;
    void load(const nlohmann::json& data) override;

    // Shows one row of the menu's state.
    void Set(const HUD_Manager::LeaderboardRow& row);
    // The button sound, the profile opened over the leaderboard, that player's record loaded.
    void ViewProfile();

    static void registerTypes();
};

// On the leaderboard's panel: draws the menu's rows from the menu manager's state each frame
// (a rebuild only when the state changed) and runs the scroll-and-load check.
class LeaderboardView : public platform::Component {
public:
    PLATFORM_COMPONENT(LeaderboardView, platform::Component)

    std::string rowTemplate = "Leaderboard Row";  // of the "menu" bundle
    float rowHeight = 84;

    // What the last draw built (the menu manager's revision and row count) and wrote.
    int drawnRevision = -1;
    size_t drawnRows = 0;
    float writtenScroll = 1;
    // The menu's parts, looked up once.
    bool found = false;
    platform::Ref<platform::GameObject> content, morePlayers, loading, container, friendsButton;
    platform::Ref<platform::GameObject> buttons[4];  // by HUD_Manager::Leaderboard
    platform::Ref<LeaderboardScroll> scrollView;
    void find();

    void lateUpdate() override;
    void load(const nlohmann::json& data) override;
};

// The leaderboard's scroll view: also measures how far the list is pulled past its bottom,
// so that the value it reports goes below 0 (in rows, times the menu's share of one row).
class LeaderboardScroll : public platform::UiScrollView {
public:
    PLATFORM_COMPONENT(LeaderboardScroll, platform::UiScrollView)

    float rowHeight = 84;
    // How fast a released pull springs back, in canvas units per second.
    float springBack = 600;

    // 1 at the top, 0 at the bottom, below 0 while pulled past the bottom.
    float value(float indexValue) const;
    float pulled() const { return pull_; }

    void pointerDrag(platform::Vec2 point, platform::Vec2 delta) override;
    void scroll(platform::Vec2 steps) override;
    void lateUpdate() override;
    void load(const nlohmann::json& data) override;

private:
    void measure(float dy);
    float pull_ = 0;
    bool pulledThisFrame_ = false;
};

}  // namespace tobrin
