#include "ui/MenuPanel.h"

#include <algorithm>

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

float MenuPanel::Shown() const {
    const float rest = 1 - progress_;
    return 1 - rest * rest * rest;
}

void MenuPanel::SetFlag(bool open) {
    if (open == open_)
        return;
    open_ = open;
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
    if (!baseKnown_) {
        baseY_ = r->anchoredPosition.y;
        baseKnown_ = true;
    }
    r->anchoredPosition.y = fadeOnly ? baseY_ : baseY_ - slide * (1 - shown);
}

void MenuPanel::setFlagOnAnimator() {
    if (Animator* a = gameObject()->getComponent<Animator>())
        a->setBoolIfDefined(flag, open_);
}

}  // namespace tobrin
