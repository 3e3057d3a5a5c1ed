#include "ui/Credits.h"

#include "economy/AchievementsManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/Template.h"
#include "platform/input/Input.h"
#include "platform/render/Animator.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiRect.h"
#include "services/DataManager.h"

namespace tobrin {
using namespace platform;

namespace {
// Holding Space on the desktop scrolls this many times faster than a drag's unit.
constexpr float kSpacePushFactor = 15;
}  // namespace

void Credits::registerType() {
    ComponentRegistry::add<Credits>("Credits");
}

void Credits::load(const nlohmann::json& data) {
    Component::load(data);
    Fields f(data);
    f.get("contentContainer", contentContainer);
    f.get("linkGrow", linkGrow);
    f.get("startValue", startValue);
    f.get("endValue", endValue);
    f.get("timeModifier", timeModifier);
    f.get("manualScrollPushValue", manualScrollPushValue);
    f.get("autoScroll", autoScroll);
    f.get("manualScroll", manualScroll);
}

void Credits::update() {
    const float dt = Time::deltaTime();
    float push = 0;
    if (manualScroll) {
        for (const Touch& t : Input::touches())
            if (t.phase == TouchPhase::Moved) {
                push = t.deltaPosition.y * dt * manualScrollPushValue;
                break;
            }
        if (DataManager::GetDevice() == DataManager::Device::Windows && Input::getKey(Key::Space))
            push += dt * manualScrollPushValue * kSpacePushFactor;
    }
    Step(dt, push);
}

void Credits::Step(float dt, float push) {
    if (manualScroll)
        value += push;
    if (autoScroll)
        value += dt * timeModifier;
    if (value >= endValue) {
        if (autoScroll)
            AchievementsManager::Increment(kAchievement);
        value = endValue;
        autoScroll = false;
    } else if (value < startValue) {
        value = startValue;
    }
    if (value != shown_) {
        shown_ = value;
        if (GameObject* c = content()) {
            if (UiRect* r = c->getComponent<UiRect>())
                r->anchoredPosition.y = value;
            else {
                Vec3 p = c->transform().localPosition();
                p.y = value;
                c->transform().setLocalPosition(p);
            }
        }
    }
}

void Credits::ResetScroll() {
    value = 0;
    autoScroll = manualScroll = true;
    if (GameObject* link = Ui::findObject(gameObject(), linkGrow))
        if (Animator* a = link->getComponent<Animator>())
            a->setBoolIfDefined("Grow", true);
}

GameObject* Credits::content() const {
    return Ui::findObject(gameObject(), contentContainer);
}

}  // namespace tobrin
