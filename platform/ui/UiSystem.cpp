#include "platform/ui/UiSystem.h"

#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/ui/UiInputField.h"
#include "platform/ui/UiScrollView.h"
#include "platform/ui/UiSelectable.h"

namespace platform {
namespace {

Ref<UiInputField> g_focus;

Vec2 toCanvas(const UiSelectable* control, Vec2 screen) {
    Canvas* c = control->gameObject()->getComponentInParent<Canvas>();
    return c ? c->toCanvas(screen) : screen;
}

UiScrollView* scrollViewAbove(GameObject* g) {
    for (GameObject* p = g ? g->parent() : nullptr; p; p = p->parent())
        if (UiScrollView* s = p->getComponent<UiScrollView>(); s && s->isInteractable())
            return s;
    return nullptr;
}

}  // namespace

UiSystem::UiSystem() = default;

UiSystem::~UiSystem() {
    g_focus.reset();
}

UiInputField* UiSystem::focus() {
    return g_focus.get();
}

void UiSystem::setFocus(UiInputField* field) {
    UiInputField* old = g_focus.get();
    g_focus = field;
    if (old && old != field)
        old->blur();
}

void UiSystem::beginFrame() {
    Engine* engine = Engine::current();
    if (!engine)
        return;
    pointer(engine->scenes());
    keyboard();
}

void UiSystem::pointer(SceneManager& scenes) {
    for (const Touch& t : Input::touches()) {
        if (t.phase == TouchPhase::Began) {
            const UiHit hit = Canvas::hitTest(scenes, t.position);
            if (UiInputField* f = g_focus.get(); f && hit.control != f)
                f->blur();
            if (hit.control) {
                hit.control->pointerDown(toCanvas(hit.control, t.position));
                presses_[t.fingerId] = {hit.control, t.position, false};
            }
            continue;
        }
        auto it = presses_.find(t.fingerId);
        if (it == presses_.end())
            continue;
        Press& press = it->second;
        UiSelectable* control = press.control.get();
        if (!control) {
            presses_.erase(it);
            continue;
        }
        const Vec2 p = toCanvas(control, t.position);
        if (t.phase == TouchPhase::Moved) {
            const Vec2 delta =
                toCanvas(control, t.position) - toCanvas(control, t.position - t.deltaPosition);
            if (!press.dragging && (t.position - press.start).length() >= kDragThreshold) {
                press.dragging = true;
                if (!control->takesDrag())
                    if (UiScrollView* view = scrollViewAbove(control->gameObject())) {
                        control->pointerUp(p, false);
                        view->pointerDown(toCanvas(view, t.position));
                        press.control = view;
                        control = view;
                    }
            }
            if (control->takesDrag())
                control->pointerDrag(p, delta);
        } else if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
            const bool inside = t.phase == TouchPhase::Ended &&
                                Canvas::hitTest(scenes, t.position).control == control;
            control->pointerUp(p, inside);
            presses_.erase(it);
        }
    }
    const Vec2 wheel = Input::scrollDelta();
    if (wheel.x != 0 || wheel.y != 0) {
        const UiHit hit = Canvas::hitTest(scenes, Input::mousePosition());
        for (GameObject* g = hit.object; g; g = g->parent())
            if (UiScrollView* s = g->getComponent<UiScrollView>(); s && s->isInteractable()) {
                s->scroll(wheel);
                break;
            }
    }
}

void UiSystem::keyboard() {
    UiInputField* f = g_focus.get();
    if (!f)
        return;
    if (!f->isInteractable()) {
        f->blur();
        return;
    }
    if (!Input::inputString().empty())
        f->insert(Input::inputString());
    if (Input::getKeyDown(Key::Backspace))
        f->backspace();
    if (Input::getKeyDown(Key::Delete))
        f->deleteForward();
    if (Input::getKeyDown(Key::Left))
        f->moveCaret(-1);
    if (Input::getKeyDown(Key::Right))
        f->moveCaret(1);
    if (Input::getKeyDown(Key::Home))
        f->moveCaretTo(0);
    if (Input::getKeyDown(Key::End))
        f->moveCaretTo(UiInputField::length(f->text()));
    if (Input::getKeyDown(Key::Return) || Input::getKeyDown(Key::Escape))
        f->blur();
}

}  // namespace platform
