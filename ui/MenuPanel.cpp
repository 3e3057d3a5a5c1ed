/*
 * Eases a panel between hidden and shown by moving one linear progress value and deriving its
 * opacity and height from it. SetFlag() starts a move and enables the component, lateUpdate()
 * advances it, and at either end the component disables itself; Snap() jumps to an end. Each of
 * them puts the result on screen through apply().
 */
#include "ui/MenuPanel.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/Template.h"
#include "platform/render/Animator.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/UiRect.h"

namespace tobrin {
using namespace platform;

void MenuPanel::registerType() {
    ComponentRegistry::add<MenuPanel>("MenuPanel");
}

void MenuPanel::load(const nlohmann::json& data) {
    Component::load(data);
    Fields f(data);
    f.get("flag", flag);
    f.get("fadeOnly", fadeOnly);
    f.get("seconds", seconds);
    f.get("slide", slide);
    bool open = open_;
    f.get("open", open);
    open_ = open;
    // The loaded state starts at rest, so awake() shows it without a move.
    progress_ = open ? 1.0f : 0.0f;
}

void MenuPanel::awake() {
    if (!target_) {
        CanvasGroup* own = gameObject()->getComponent<CanvasGroup>();
        target_ = own ? own : gameObject()->addComponent<CanvasGroup>();
    }
    apply();
    setFlagOnAnimator();
    if (!Animating())
        setEnabled(false);
}

void MenuPanel::SetFadeTarget(CanvasGroup* group) {
    // The group faded until now shows its branch plainly again: the new one does the work.
    if (CanvasGroup* old = target_.get(); old && old != group) {
        old->alpha = 1;
        old->interactable = true;
        old->blocksTouches = true;
    }
    target_ = group;
    apply();
}

// Both ways start fast and settle softly: opening shows 1 - (1 - p)^3, closing p^3, for the
// progress p from closed (0) to open (1).
float MenuPanel::Shown() const {
    if (!open_)
        return progress_ * progress_ * progress_;
    const float rest = 1 - progress_;
    return 1 - rest * rest * rest;
}

void MenuPanel::SetFlag(bool open) {
    if (open == open_)
        return;
    // Turned around half way, the panel goes on from what shows now.
    const float shown = Shown();
    open_ = open;
    // The inverse of the new direction's curve keeps Shown() unchanged. An opening turned at
    // progress 0.5 shows 0.875, and closing goes on from cbrt(0.875), about 0.956.
    progress_ = open ? 1 - std::cbrt(1 - shown) : std::cbrt(shown);
    setFlagOnAnimator();
    apply();  // touches follow the flag at once
    if (Animating() && !enabled())
        setEnabled(true);
}

void MenuPanel::Snap(bool open) {
    const bool changed = open != open_;
    open_ = open;
    progress_ = open ? 1.0f : 0.0f;
    if (changed)
        setFlagOnAnimator();
    apply();
    if (enabled())
        setEnabled(false);
}

void MenuPanel::lateUpdate() {
    // Unscaled time keeps menus moving while the game's time scale is 0; a duration of 0 or less
    // finishes in one step.
    const float step = seconds > 0 ? Time::unscaledDeltaTime() / seconds : 1.0f;
    progress_ = open_ ? std::min(1.0f, progress_ + step) : std::max(0.0f, progress_ - step);
    apply();
    if (!Animating())
        setEnabled(false);
}

void MenuPanel::apply() {
    const float shown = Shown();
    if (CanvasGroup* g = target_.get()) {
        g->alpha = shown;
        g->interactable = open_;
        g->blocksTouches = open_;
    }
    UiRect* r = gameObject()->getComponent<UiRect>();
    if (!r)
        return;
    // The resting height is read before the first offset is applied; reading it later would take a
    // lowered position as the base.
    if (!baseKnown_) {
        baseY_ = r->anchoredPosition.y;
        baseKnown_ = true;
    }
    // With a slide of 36 and the panel half shown, it sits 18 units below its base.
    r->anchoredPosition.y = fadeOnly ? baseY_ : baseY_ - slide * (1 - shown);
}

void MenuPanel::setFlagOnAnimator() {
    if (Animator* a = gameObject()->getComponent<Animator>())
        a->setBoolIfDefined(flag, open_);
}

}  // namespace tobrin
