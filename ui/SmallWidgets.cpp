#include "ui/SmallWidgets.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/Template.h"
#include "platform/input/Input.h"
#include "platform/system/Clipboard.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiScrollbar.h"
#include "platform/ui/UiSelectable.h"
#include "platform/ui/UiText.h"
#include "ui/Credits.h"
#include "ui/KeyBindingCapture.h"
#include "ui/PostProcessing_Manager.h"
#include "ui/StatsText.h"

namespace tobrin {
using namespace platform;

void RegisterOptionsTypes() {
    ComponentRegistry::add<ScrollBarReset>("ScrollBarReset");
    ComponentRegistry::add<TextCopyButton>("TextCopyButton");
    ComponentRegistry::add<GetButtonColors>("GetButtonColors");
    ComponentRegistry::add<HalloweenScreen>("HalloweenScreen");
    ComponentRegistry::add<IntroAccelerometer>("IntroAccelerometer");
    ComponentRegistry::add<KeyBindingCapture>("KeyBindingCapture");
    Credits::registerType();
    StatsText::registerType();
    PostProcessing_Manager::registerType();
}

// ---- ScrollBarReset ----

void ScrollBarReset::load(const nlohmann::json& data) {
    Component::load(data);
    Fields f(data);
    f.get("framesDelay", framesDelay);
}

void ScrollBarReset::onEnable() {
    startRoutine(reset());
}

Routine ScrollBarReset::reset() {
    for (int i = 0; i < framesDelay; ++i)
        co_await wait::nextFrame();
    if (UiScrollbar* bar = gameObject()->getComponent<UiScrollbar>())
        bar->setValue(1);
}

// ---- TextCopyButton ----

void TextCopyButton::load(const nlohmann::json& data) {
    Component::load(data);
    Fields f(data);
    f.get("textObject", textObject);
}

void TextCopyButton::awake() {
    if (UiButton* b = gameObject()->getComponent<UiButton>())
        b->onClick([this] { Copy(); });
}

void TextCopyButton::Copy() {
    GameObject* from = gameObject();
    if (!textObject.empty()) {
        GameObject* root = gameObject();
        while (root->parent())
            root = root->parent();
        from = Ui::findObject(root, textObject);
    }
    if (UiText* t = from ? from->getComponent<UiText>() : nullptr)
        Clipboard::setText(t->text);
}

// ---- GetButtonColors ----

void GetButtonColors::load(const nlohmann::json& data) {
    Component::load(data);
    Fields f(data);
    f.getColor("colorA", colorA);
}

void GetButtonColors::start() {
    if (!gameObject()->getComponent<UiSelectable>())
        return;
    selectedColor = colorA;
    applied = true;
}

// ---- HalloweenScreen ----

void HalloweenScreen::load(const nlohmann::json& data) {
    Component::load(data);
    Fields f(data);
    f.get("sprites", sprites);
    f.get("margin", margin);
    f.get("seed", seed);
}

void HalloweenScreen::awake() {
    random_.initState(seed);
}

void HalloweenScreen::start() {
    Next();
    left_ = margin;
}

void HalloweenScreen::update() {
    left_ -= Time::deltaTime();
    if (left_ > 0)
        return;
    left_ += std::max(margin, 0.01f);
    Next();
}

void HalloweenScreen::Next() {
    const int n = static_cast<int>(sprites.size());
    if (n == 0)
        return;
    if (n == 1 || current < 0 || current >= n) {
        current = n == 1 ? 0 : random_.range(0, n);
    } else {
        // One draw among the others: skip over the one on screen.
        const int drawn = random_.range(0, n - 1);
        current = drawn >= current ? drawn + 1 : drawn;
    }
    if (UiImage* img = gameObject()->getComponent<UiImage>())
        img->spriteName = sprites[static_cast<size_t>(current)];
}

// ---- IntroAccelerometer ----

void IntroAccelerometer::load(const nlohmann::json& data) {
    Component::load(data);
    Fields f(data);
    f.get("movementMarginX", movementMarginX);
    f.get("movementMarginY", movementMarginY);
}

void IntroAccelerometer::start() {
    startAcceleration_ = Input::acceleration();
    origin_ = gameObject()->transform().localPosition();
}

void IntroAccelerometer::update() {
    const Vec3 a = Input::acceleration();
    const float dx = std::clamp(-(a.x - startAcceleration_.x), -movementMarginX, movementMarginX);
    const float dy = std::clamp(-(a.y - startAcceleration_.y), -movementMarginY, movementMarginY);
    gameObject()->transform().setLocalPosition({origin_.x + dx, origin_.y + dy, origin_.z});
}

}  // namespace tobrin
