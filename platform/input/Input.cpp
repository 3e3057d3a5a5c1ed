/*
 * Turns one poll of the source per frame into key edges and touch phases, which the static queries
 * then read from the current instance. beginFrame compares the new state with what the last frame
 * left in held_ and tracks_, so it must run once per frame before any query. Construction makes an
 * instance current and remembers the one before it; destruction hands the role back. With no
 * instance alive, queries return empty or zero values.
 */
#include "platform/input/Input.h"

#include <algorithm>

namespace platform {
namespace {
Input* g_current = nullptr;
// Returned by reference when no instance exists, so these must outlive the call.
const std::vector<Touch> kNoTouches;
const std::string kNoText;

size_t index(Key k) {
    return static_cast<size_t>(k);
}
// Guards every index into the key arrays: None, Count and values beyond them are rejected.
bool valid(Key k) {
    return k > Key::None && k < Key::Count;
}
}  // namespace

Input::Input(std::unique_ptr<InputSource> source)
    : source_(std::move(source)), previous_(g_current) {
    g_current = this;
}

Input::~Input() {
    if (g_current == this)
        g_current = previous_;
}

Input* Input::current() {
    return g_current;
}

void Input::setSource(std::unique_ptr<InputSource> source) {
    source_ = std::move(source);
}

void Input::beginFrame() {
    InputState next;
    // Carried over so that a source which leaves the mouse position unwritten keeps the last one;
    // the other fields start afresh.
    next.mousePosition = state_.mousePosition;
    if (source_)
        source_->poll(next);

    // Keys: a key pressed and released within one frame still reads as down, then up.
    std::array<bool, static_cast<size_t>(Key::Count)> now{};
    for (Key k : next.held)
        if (valid(k))
            now[index(k)] = true;
    std::array<bool, static_cast<size_t>(Key::Count)> tapped{};
    for (Key k : next.pressed)
        if (valid(k))
            tapped[index(k)] = true;
    for (size_t i = 0; i < now.size(); ++i) {
        const bool wasHeld = held_[i];
        // Example: a key tapped while up gives down and up both true but held_ false, so getKey
        // misses it. A tap reported for a key already held adds no second down edge.
        down_[i] = (now[i] && !wasHeld) || (tapped[i] && !wasHeld);
        up_[i] = (wasHeld && !now[i]) || (tapped[i] && !now[i] && !wasHeld);
        held_[i] = now[i];
    }

    // Touches: phases from what each finger did since the previous frame.
    touches_.clear();
    std::map<int, Track> tracks;
    // Ends come first, so a finger id reused right after a one-frame tap yields Ended for the old
    // touch, then Began for the new one.
    for (auto& [id, track] : tracks_) {
        const bool reported = std::any_of(next.contacts.begin(), next.contacts.end(),
                                          [id = id](const auto& c) { return c.id == id; });
        if (track.endNext || !reported)
            touches_.push_back({id, TouchPhase::Ended, track.position, {}});
    }
    for (const InputState::Contact& c : next.contacts) {
        auto it = tracks_.find(c.id);
        if (it == tracks_.end() || it->second.endNext) {
            touches_.push_back({c.id, TouchPhase::Began, c.position, {}});
            // A tap within one frame ends on the next one, so its press is never lost.
            tracks[c.id] = {c.position, c.lifted};
            continue;
        }
        // Movement is measured from the position stored last frame, so it covers the whole frame.
        const Vec2 delta = c.position - it->second.position;
        if (c.lifted) {
            touches_.push_back({c.id, TouchPhase::Ended, c.position, delta});
            continue;
        }
        const bool moved = delta.x != 0 || delta.y != 0;
        touches_.push_back(
            {c.id, moved ? TouchPhase::Moved : TouchPhase::Stationary, c.position, delta});
        tracks[c.id] = {c.position, false};
    }
    // Only fingers still down, or owed an Ended, were copied into the new map; the rest are
    // forgotten here.
    tracks_ = std::move(tracks);
    state_ = std::move(next);
}

int Input::touchCount() {
    return g_current ? static_cast<int>(g_current->touches_.size()) : 0;
}

Touch Input::getTouch(int i) {
    if (!g_current || i < 0 || i >= touchCount())
        return {};
    return g_current->touches_[static_cast<size_t>(i)];
}

const std::vector<Touch>& Input::touches() {
    return g_current ? g_current->touches_ : kNoTouches;
}

bool Input::getKey(Key k) {
    return g_current && valid(k) && g_current->held_[index(k)];
}
bool Input::getKeyDown(Key k) {
    return g_current && valid(k) && g_current->down_[index(k)];
}
bool Input::getKeyUp(Key k) {
    return g_current && valid(k) && g_current->up_[index(k)];
}

bool Input::anyKeyDown() {
    return g_current &&
           std::any_of(g_current->down_.begin(), g_current->down_.end(), [](bool b) { return b; });
}

Vec2 Input::mousePosition() {
    return g_current ? g_current->state_.mousePosition : Vec2{};
}
Vec2 Input::scrollDelta() {
    return g_current ? g_current->state_.scroll : Vec2{};
}
const std::string& Input::inputString() {
    return g_current ? g_current->state_.text : kNoText;
}
Vec3 Input::acceleration() {
    return g_current ? g_current->state_.acceleration : Vec3{};
}
Vec2 Input::leftStick() {
    return g_current ? g_current->state_.leftStick : Vec2{};
}
int Input::controllerCount() {
    return g_current ? g_current->state_.controllers : 0;
}

}  // namespace platform
