/*
 * Turns each frame's touches, wheel movement, typing and key presses into calls on the interface's
 * controls. beginFrame runs pointer, then keyboard, then navigate, and skips navigate when a field
 * had the focus before or after the first two. Focus, selection, its visibility and the key
 * bindings are file-level state behind the static methods, while the presses in progress belong to
 * the instance. navigate collects the reachable controls afresh on each run, so a selection that
 * has gone out of reach is replaced.
 */
#include "platform/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiGraphic.h"
#include "platform/ui/UiInputField.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiScrollView.h"
#include "platform/ui/UiScrollbar.h"
#include "platform/ui/UiSelectable.h"
#include "platform/ui/UiToggle.h"

namespace platform {
namespace {

Ref<UiInputField> g_focus;
Ref<UiSelectable> g_selected;
// Cleared by a touch without dropping g_selected, so the next arrow press reveals the old
// selection instead of moving it.
bool g_shown = false;
// Scanned in the order of binding; the first entry whose key went down and whose control is in
// reach wins.
std::vector<std::pair<Key, std::vector<std::string>>> g_bindings;

Rect rectOf(const UiSelectable* c) {
    if (const UiRect* r = c->gameObject()->getComponent<UiRect>())
        return r->rect();
    return {};
}

Vec2 centreOf(const Rect& r) {
    return {r.x + r.w / 2, r.y + r.h / 2};
}

// The nearest control from `from` in direction `dir`: distance along it, plus twice the
// distance across it, so that a control in line wins over a nearer one off to the side.
UiSelectable* nearestToward(const std::vector<UiSelectable*>& all, UiSelectable* from, Vec2 dir) {
    const Vec2 c = centreOf(rectOf(from));
    UiSelectable* best = nullptr;
    float bestScore = 0;
    for (UiSelectable* s : all) {
        if (s == from)
            continue;
        const Vec2 d = centreOf(rectOf(s)) - c;
        const float along = d.x * dir.x + d.y * dir.y;
        // Skips controls level with or behind the current one; the half unit keeps rounding errors
        // from counting as a step forward.
        if (along <= 0.5f)
            continue;
        const float across = std::fabs(d.x * dir.y - d.y * dir.x);
        // Moving right, a control at offset (100, 0) scores 100 and one at (60, 30) scores 60 + 2
        // * 30 = 120, so the farther one in line wins. On equal scores the earlier in the list
        // stays.
        const float score = along + 2 * across;
        if (!best || score < bestScore) {
            best = s;
            bestScore = score;
        }
    }
    return best;
}

// Reading order: top row first, then left to right.
std::vector<UiSelectable*> readingOrder(std::vector<UiSelectable*> all) {
    std::stable_sort(all.begin(), all.end(), [](UiSelectable* a, UiSelectable* b) {
        const Vec2 ca = centreOf(rectOf(a)), cb = centreOf(rectOf(b));
        // y grows upwards, as in the Up step {0, 1}, so the larger y is read first.
        if (std::fabs(ca.y - cb.y) > 1)
            return ca.y > cb.y;
        return ca.x < cb.x;
    });
    return all;
}

// Where the selection lands on a canvas: the control nearest the canvas's centre.
UiSelectable* landing(const std::vector<UiSelectable*>& all) {
    UiSelectable* best = nullptr;
    float bestDistance = 0;
    for (UiSelectable* s : all) {
        Canvas* canvas = s->gameObject()->getComponentInParent<Canvas>();
        const Vec2 mid = canvas ? centreOf(canvas->rect()) : Vec2{};
        const float d = (centreOf(rectOf(s)) - mid).length();
        // The margin lets list order settle controls that are equally far from the centre, so
        // rounding cannot make the landing place flicker between them.
        if (!best || d < bestDistance - 0.01f) {
            best = s;
            bestDistance = d;
        }
    }
    return best;
}

Vec2 toCanvas(const UiSelectable* control, Vec2 screen) {
    Canvas* c = control->gameObject()->getComponentInParent<Canvas>();
    return c ? c->toCanvas(screen) : screen;
}

// The search starts at the parent, so a scroll view never finds itself, and it passes over views
// that are not interactable to reach an outer one.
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
    g_selected.reset();
    g_shown = false;
}

UiSelectable* UiSystem::selected() {
    return g_selected.get();
}

// With `show` false the visibility stays as it was. The choice lasts only while the control is
// among the navigable ones in reach; otherwise the next navigate replaces it.
void UiSystem::select(UiSelectable* control, bool show) {
    g_selected = control;
    if (show)
        g_shown = control != nullptr;
}

bool UiSystem::selectionShown() {
    return g_shown && g_selected.get();
}

// A null or non-interactable control is ignored, and so is one of another kind, such as a slider.
void UiSystem::press(UiSelectable* control) {
    if (!control || !control->isInteractable())
        return;
    if (auto* b = dynamic_cast<UiButton*>(control))
        b->click();
    else if (auto* t = dynamic_cast<UiToggle*>(control))
        t->setIsOn(!t->isOn());
    else if (auto* f = dynamic_cast<UiInputField*>(control))
        f->focus();
}

std::vector<UiSelectable*> UiSystem::reachable(SceneManager& scenes) {
    // Each canvas's controls, and whether something on it covers the whole screen and takes
    // touches (a menu's dimmed backdrop): what lies under such a canvas is out of reach.
    struct Layer {
        Canvas* canvas = nullptr;
        std::vector<UiSelectable*> controls;
        bool covers = false;
    };
    std::vector<Layer> layers;
    for (const UiNode& n : Canvas::nodes(scenes)) {
        // Only the last layer is compared, so this relies on the nodes of one canvas arriving in
        // one run, with the canvases ordered from bottom to top.
        if (layers.empty() || layers.back().canvas != n.canvas)
            layers.push_back({n.canvas, {}, false});
        Layer& layer = layers.back();
        if (!n.blocks || n.alpha <= 0.01f)
            continue;
        if (!layer.covers) {
            const Rect whole = n.canvas->rect();
            for (UiGraphic* g : n.object->getComponents<UiGraphic>()) {
                if (!g->isActiveAndEnabled() || !g->raycastTarget)
                    continue;
                const Rect r = g->rect();
                // One unit of slack absorbs rounding: on a 1920 by 1080 canvas at the origin, a
                // graphic from (0.5, 0.5) to (1919.5, 1079.5) still covers.
                if (r.x <= whole.x + 1 && r.y <= whole.y + 1 && r.x + r.w >= whole.w - 1 &&
                    r.y + r.h >= whole.h - 1)
                    layer.covers = true;
            }
        }
        // Tested after the backdrop check, so a backdrop that is not interactable still closes off
        // the canvases below.
        if (!n.interactable)
            continue;
        UiSelectable* s = n.object->getComponent<UiSelectable>();
        // Scroll views and their bars are dragged, not pressed.
        if (!s || !s->isActiveAndEnabled() || !s->isInteractable() ||
            dynamic_cast<UiScrollView*>(s) || dynamic_cast<UiScrollbar*>(s))
            continue;
        const Rect r = rectOf(s);
        // The centre decides: a control scrolled more than halfway out of its clip area cannot be
        // selected, even if an edge still shows.
        if (r.w <= 0 || r.h <= 0 || !n.clip.contains(centreOf(r)))
            continue;
        layer.controls.push_back(s);
    }
    // From the top down to the first canvas that covers the screen (itself included).
    size_t first = layers.size();
    // With layers game, menu (covers) and bar, `first` goes from 3 to 2 to 1 and stops, leaving
    // the menu and the bar in reach. If none covers, it ends at 0 and all layers count.
    while (first > 0) {
        --first;
        if (layers[first].covers)
            break;
    }
    std::vector<UiSelectable*> all;
    for (size_t i = first; i < layers.size(); ++i)
        all.insert(all.end(), layers[i].controls.begin(), layers[i].controls.end());
    return all;
}

UiSelectable* UiSystem::findReachable(SceneManager& scenes, const std::string& name) {
    const std::vector<UiSelectable*> all = reachable(scenes);
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if ((*it)->gameObject()->name() == name)
            return *it;
    return nullptr;
}

void UiSystem::bindKey(Key key, std::vector<std::string> controlNames) {
    g_bindings.emplace_back(key, std::move(controlNames));
}

void UiSystem::clearKeyBindings() {
    g_bindings.clear();
}

UiInputField* UiSystem::focus() {
    return g_focus.get();
}

void UiSystem::setFocus(UiInputField* field) {
    // g_focus already holds the new field when the old one blurs, so focus() called during blur()
    // answers with the new one. Setting the same field again blurs nothing.
    UiInputField* old = g_focus.get();
    g_focus = field;
    if (old && old != field)
        old->blur();
}

void UiSystem::beginFrame() {
    Engine* engine = Engine::current();
    if (!engine)
        return;
    // Keys go to the field being edited; the others only act on the next frame, so that the
    // Return that ends an edit does not press the field again.
    const bool editing = g_focus.get() != nullptr;
    // Goes before keyboard, so the focus as the touches leave it decides which field gets this
    // frame's typing.
    pointer(engine->scenes());
    keyboard();
    if (!editing && !g_focus.get())
        navigate(engine->scenes());
}

void UiSystem::navigate(SceneManager& scenes) {
    const std::vector<UiSelectable*> all = reachable(scenes);
    // What the selection can stand on; the others are pressed by their keys only.
    std::vector<UiSelectable*> steps;
    for (UiSelectable* c : all)
        if (c->navigable)
            steps.push_back(c);
    // Kept for comparing addresses on the next run. These pointers must not be dereferenced then,
    // as the controls may be gone.
    std::vector<const UiSelectable*> now(steps.begin(), steps.end());
    UiSelectable* current = g_selected.get();
    const bool stillThere = std::find(steps.begin(), steps.end(), current) != steps.end();
    UiSelectable* land = landing(steps);
    if (!stillThere) {
        current = land;
    } else if (land && land != current &&
               std::find(lastReachable_.begin(), lastReachable_.end(), land) ==
                   lastReachable_.end()) {
        // A control that appears where the selection would land takes it (the in-game Play
        // button shown over the run).
        current = land;
    }
    // Replaced only after the check above, which needs the previous run's list to tell a newly
    // appeared control from one that was there already.
    lastReachable_ = std::move(now);

    auto down = [](std::initializer_list<Key> keys) {
        for (Key k : keys)
            if (Input::getKeyDown(k))
                return true;
        return false;
    };
    if (current) {
        // The mouse moving over a control selects it.
        const Vec2 mouse = Input::mousePosition();
        // Only movement selects, so a mouse resting on a control does not pull the selection back
        // after an arrow press.
        if (mouse.x != lastMouse_.x || mouse.y != lastMouse_.y) {
            lastMouse_ = mouse;
            const UiHit hit = Canvas::hitTest(scenes, mouse);
            if (hit.control && std::find(steps.begin(), steps.end(), hit.control) != steps.end())
                current = hit.control;
        }
        // Comes before the key handling, so a key pressed in the same frame shows the selection
        // again.
        if (!Input::touches().empty())
            g_shown = false;
        struct Step {
            std::initializer_list<Key> keys;
            Vec2 dir;
        };
        const Step moves[] = {
            {{Key::Left, Key::PadLeft}, {-1, 0}},
            {{Key::Right, Key::PadRight}, {1, 0}},
            {{Key::Up, Key::PadUp}, {0, 1}},
            {{Key::Down, Key::PadDown}, {0, -1}},
        };
        // Two directions pressed in one frame apply in turn, the second starting from where the
        // first ended.
        for (const Step& step : moves)
            if (down(step.keys)) {
                // The first press only shows where the selection is.
                if (g_shown)
                    if (UiSelectable* next = nearestToward(steps, current, step.dir))
                        current = next;
                g_shown = true;
            }
        if (down({Key::Tab})) {
            if (g_shown) {
                const std::vector<UiSelectable*> order = readingOrder(steps);
                const auto at = std::find(order.begin(), order.end(), current) - order.begin();
                const bool back = Input::getKey(Key::LeftShift) || Input::getKey(Key::RightShift);
                const auto n = static_cast<std::ptrdiff_t>(order.size());
                // Adding n - 1 steps back without going negative: with four controls, back from 0
                // gives (0 + 3) % 4 = 3, and forward from 3 gives 0. `current` is one of `steps`
                // here, so `at` is a valid index.
                current = order[static_cast<size_t>((at + (back ? n - 1 : 1)) % n)];
            }
            g_shown = true;
        }
    } else {
        g_shown = false;
    }
    // Stored before anything is pressed, so a selection made by a button's handler is not
    // overwritten afterwards.
    g_selected = current;

    if (current && down({Key::Return, Key::PadA})) {
        g_shown = true;
        press(current);
        // One press ends the run: its handler may change the interface, and the pointers in `all`
        // were collected before it.
        return;
    }
    // Without a cancel button in reach this falls through to the bindings, so Escape can also be
    // bound to a control.
    if (down({Key::Escape, Key::PadB})) {
        if (current && Input::getKeyDown(Key::PadB))
            g_shown = true;
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (auto* b = dynamic_cast<UiButton*>(*it); b && b->cancel) {
                b->click();
                return;
            }
    }
    for (const auto& [key, names] : g_bindings)
        if (Input::getKeyDown(key))
            for (auto it = all.rbegin(); it != all.rend(); ++it)
                if (std::find(names.begin(), names.end(), (*it)->gameObject()->name()) !=
                    names.end()) {
                    press(*it);
                    return;
                }
}

void UiSystem::pointer(SceneManager& scenes) {
    for (const Touch& t : Input::touches()) {
        if (t.phase == TouchPhase::Began) {
            const UiHit hit = Canvas::hitTest(scenes, t.position);
            // The edited field gives up the focus before the touched control hears of the touch;
            // touching the field itself keeps it.
            if (UiInputField* f = g_focus.get(); f && hit.control != f)
                f->blur();
            // A touch that lands on no control is not recorded, so sliding onto one later does not
            // press it.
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
            // Both ends are converted before subtracting, so any offset between screen and canvas
            // cancels out.
            const Vec2 delta =
                toCanvas(control, t.position) - toCanvas(control, t.position - t.deltaPosition);
            // `dragging` stays set until the touch lifts, so the hand-over to a scroll view is
            // decided once. A move of 6 pixels across and 8 up has length 10 and is enough.
            if (!press.dragging && (t.position - press.start).length() >= kDragThreshold) {
                press.dragging = true;
                if (!control->takesDrag())
                    if (UiScrollView* view = scrollViewAbove(control->gameObject())) {
                        // Lifting with `inside` false ends the press without a click; the view
                        // then starts from the touch's present position and receives the later
                        // moves.
                        control->pointerUp(p, false);
                        view->pointerDown(toCanvas(view, t.position));
                        press.control = view;
                        control = view;
                    }
            }
            // Not tied to the threshold: a control that takes drags, such as a slider, follows
            // from the first movement.
            if (control->takesDrag())
                control->pointerDrag(p, delta);
        } else if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
            // A canceled touch never counts as inside, so it cannot click.
            const bool inside = t.phase == TouchPhase::Ended &&
                                Canvas::hitTest(scenes, t.position).control == control;
            control->pointerUp(p, inside);
            presses_.erase(it);
        }
    }
    const Vec2 wheel = Input::scrollDelta();
    if (wheel.x != 0 || wheel.y != 0) {
        const UiHit hit = Canvas::hitTest(scenes, Input::mousePosition());
        // Unlike scrollViewAbove, this begins with the hit object itself, which may be the scroll
        // view.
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
    // Typed text goes in before the editing keys act, so a Backspace in the same frame works on
    // the text that includes it.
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
    // Checked last, so text typed in the frame that ends the edit still reaches the field.
    if (Input::getKeyDown(Key::Return) || Input::getKeyDown(Key::Escape))
        f->blur();
}

}  // namespace platform
