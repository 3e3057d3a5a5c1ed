/*
 * Fills leaderboard rows, gathers the menu's elements for HUD_Manager and measures how far the
 * list is pulled past its bottom edge. LeaderboardContent looks up its elements in awake, so Set
 * has to come after it; the id that Set keeps is what ViewProfile later hands to HUD_Manager.
 * LeaderboardView passes itself to HUD_Manager in lateUpdate. LeaderboardScroll adds up the pull
 * from drags and wheel steps, reports it through value and lets it shrink in lateUpdate.
 */
#include "ui/LeaderboardContent.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "audio/SoundManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/Template.h"
#include "platform/render/DisplayList.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiText.h"

namespace tobrin {
using namespace platform;

namespace {

// Does nothing for a missing element or one already in the wanted state, so refilling a row causes
// no needless activation changes.
void setActive(GameObject* g, bool on) {
    if (g && g->activeSelf() != on)
        g->setActive(on);
}

// A null colour keeps the one the text already has.
void setText(GameObject* g, const std::string& text, const Color* colour = nullptr) {
    if (UiText* t = g ? g->getComponent<UiText>() : nullptr) {
        t->text = text;
        if (colour)
            t->color = *colour;
    }
}

// A picture by name; without one the element keeps its flat look (a placeholder).
void setPicture(GameObject* g, const std::string& name) {
    UiImage* image = g ? g->getComponent<UiImage>() : nullptr;
    if (!image)
        return;
    const SpriteAsset* sprite = name.empty() ? nullptr : DisplayList::resolveSprite(name);
    image->spriteName = name;
    image->setSprite(sprite);
}

}  // namespace

void LeaderboardContent::registerTypes() {
    ComponentRegistry::add<LeaderboardContent>("LeaderboardContent");
    ComponentRegistry::add<LeaderboardView>("LeaderboardView");
    ComponentRegistry::add<LeaderboardScroll>("LeaderboardScroll");
}

void LeaderboardContent::load(const nlohmann::json& data) {
    Component::load(data);
    Fields f(data);
    f.getColor("lightColor", lightColor);
    f.getColor("darkColor", darkColor);
    f.getColor("lightYouColor", lightYouColor);
    f.getColor("darkYouColor", darkYouColor);
}

void LeaderboardContent::awake() {
    GameObject* self = gameObject();
    auto find = [self](const char* name) { return Ui::findObject(self, name); };
    GameObject* background = find("panel");
    // Without a "panel" child the row's own object serves as the background that Set colours.
    panel = background ? background : self;
    username = find("username");
    usernameShadow = find("usernameShadow");
    avatar = find("avatar");
    rank = find("rank");
    trophy = find("trophy");
    country = find("country");
    id = find("id");
    score = find("score");
    verificado = find("verificado");
    if (UiButton* button = self->getComponent<UiButton>())
        button->onClick([self = Ref<LeaderboardContent>(this)] {
            if (self)
                self->ViewProfile();
        });
}

// Elements that awake did not find are skipped, so a row layout may leave some out. The country
// element is hidden for every row.
void LeaderboardContent::Set(const HUD_Manager::LeaderboardRow& row) {
    rowId = row.id;
    vip = row.vip;
    setText(id.get(), row.id);
    setText(username.get(), row.username, &row.usernameColor);
    setText(usernameShadow.get(), row.username, &row.usernameShadowColor);
    setActive(verificado.get(), row.vip);
    setActive(country.get(), false);
    setPicture(avatar.get(), row.avatar);
    setText(score.get(), row.score);
    setText(rank.get(), row.rank);
    // An empty trophy name hides the element and leaves its old picture in place; the next row
    // with a trophy replaces it.
    setActive(trophy.get(), !row.trophy.empty());
    if (!row.trophy.empty())
        setPicture(trophy.get(), row.trophy);
    // The background: its picture, else the shade of its place and whether it is the own row.
    const HUD_Manager* hud = HUD_Manager::instance.get();
    // With a HUD_Manager the shade comes from comparing the panel name with its two light names;
    // without one, a name lacking "Dark" counts as light.
    const bool light = hud ? row.panel == hud->leaderboardPlayerLight ||
                                 row.panel == hud->leaderboardPlayerLightYou
                           : row.panel.find("Dark") == std::string::npos;
    if (UiImage* image = panel ? panel->getComponent<UiImage>() : nullptr) {
        const SpriteAsset* sprite = DisplayList::resolveSprite(row.panel);
        image->spriteName = row.panel;
        image->setSprite(sprite);
        // White leaves a resolved picture untinted; the four shades apply only when there is none.
        image->color = sprite    ? Color{1, 1, 1, 1}
                       : row.you ? (light ? lightYouColor : darkYouColor)
                                 : (light ? lightColor : darkColor);
    }
}

void LeaderboardContent::ViewProfile() {
    if (SoundManager* s = SoundManager::instance.get())
        s->PlaySound("HudButtonPress", 1, 0);
    if (HUD_Manager* hud = HUD_Manager::instance.get()) {
        hud->ProfileState(true);
        hud->ProfileToLoad(rowId);
    }
}

// ---- The menu ----

void LeaderboardView::load(const nlohmann::json& data) {
    Component::load(data);
    Fields f(data);
    f.get("rowTemplate", rowTemplate);
    f.get("rowHeight", rowHeight);
}

void LeaderboardView::find() {
    // Set before the lookups, so it records that the search ran, not that each element exists.
    found = true;
    GameObject* self = gameObject();
    content = Ui::findObject(self, "leaderboardContent");
    morePlayers = Ui::findObject(self, "morePlayers");
    loading = Ui::findObject(self, "leaderboardLoading");
    container = Ui::findObject(self, "leaderboardContainer");
    scrollView = Ui::find<LeaderboardScroll>(self, "leaderboardScrollView");
    using L = HUD_Manager::Leaderboard;
    // Slots are indexed by the enum's value, so the Leaderboard values must stay within the array.
    buttons[static_cast<int>(L::Normal_Global)] = Ui::findObject(self, "leaderboard_global_normal");
    buttons[static_cast<int>(L::Normal_Friends)] =
        Ui::findObject(self, "leaderboard_friends_normal");
    buttons[static_cast<int>(L::Weekly_Global)] = Ui::findObject(self, "leaderboard_global_weekly");
    buttons[static_cast<int>(L::Weekly_Friends)] =
        Ui::findObject(self, "leaderboard_friends_weekly");
    friendsButton = buttons[static_cast<int>(L::Normal_Friends)];
}

void LeaderboardView::lateUpdate() {
    if (HUD_Manager* hud = HUD_Manager::instance.get())
        hud->DrawLeaderboardMenu(*this);
}

// ---- The scroll view ----

void LeaderboardScroll::load(const nlohmann::json& data) {
    UiScrollView::load(data);
    Fields f(data);
    f.get("rowHeight", rowHeight);
    f.get("springBack", springBack);
}

// Lowers the scroll position by the pulled rows times indexValue. With rowHeight 100, a pull of 50
// and indexValue 0.1, position 0 becomes -0.05. A rowHeight of zero or less counts as no pull,
// which avoids the division.
float LeaderboardScroll::value(float indexValue) const {
    const float rows = rowHeight > 0 ? pull_ / rowHeight : 0;
    return verticalNormalizedPosition() - rows * indexValue;
}

void LeaderboardScroll::measure(float dy) {
    UiRect* c = contentRect();
    if (!c || dy <= 0)
        return;
    // Content moves up to show lower rows; what goes beyond the bottom edge is the pull.
    const float range = scrollRange().y;
    const float beyond = c->anchoredPosition.y + dy - range;
    if (beyond > 0) {
        // The smaller value counts only this move's share. With range 300, going from 280 by 50
        // adds 30; going from 320 by 10 adds 10, not the whole 30 beyond the edge.
        pull_ += std::min(beyond, dy);
        pulledThisFrame_ = true;
    }
}

void LeaderboardScroll::pointerDrag(Vec2 point, Vec2 delta) {
    // Measured before the base class handles the drag, because measure adds the delta to the
    // position the content had before the move.
    if (isInteractable())
        measure(delta.y);
    UiScrollView::pointerDrag(point, delta);
}

void LeaderboardScroll::scroll(Vec2 steps) {
    // Negated and scaled into the same direction as a drag: steps of -2 at sensitivity 20 give 40.
    if (isInteractable())
        measure(-steps.y * scrollSensitivity);
    UiScrollView::scroll(steps);
}

void LeaderboardScroll::lateUpdate() {
    UiScrollView::lateUpdate();
    // A held pointer keeps the pull, and the flag spares it in the frame a wheel step added to it.
    // Otherwise it shrinks by springBack per second, down to zero, in unscaled time so that a
    // changed time scale does not affect it.
    if (!pressed() && !pulledThisFrame_)
        pull_ = std::max(0.0f, pull_ - springBack * Time::unscaledDeltaTime());
    pulledThisFrame_ = false;
}

}  // namespace tobrin
