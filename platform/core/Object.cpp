/*
 * Keeps the table of slots through which a handle finds its object. Construction takes a freed
 * slot or appends one, and retiring clears the slot and hands it back for reuse. A generation
 * number per slot tells its successive holders apart.
 */
#include "platform/core/Object.h"

namespace platform {
namespace {

struct Slot {
    Object* object = nullptr;
    uint32_t generation = 0;
};

struct SlotTable {
    std::vector<Slot> slots{Slot{}};  // slot 0 stays empty
    std::vector<uint32_t> free;
    size_t live = 0;
};

SlotTable& table() {
    static SlotTable t;
    return t;
}

}  // namespace

Object::Object() {
    SlotTable& t = table();
    if (!t.free.empty()) {
        slot_ = t.free.back();
        t.free.pop_back();
    } else {
        slot_ = static_cast<uint32_t>(t.slots.size());
        t.slots.push_back({});
    }
    Slot& s = t.slots[slot_];
    // A count that wraps to 0 moves on to 1, because lookup treats generation 0 as a handle to
    // nothing.
    s.generation += 1;
    if (s.generation == 0)
        s.generation = 1;
    s.object = this;
    generation_ = s.generation;
    ++t.live;
}

Object::~Object() {
    retire();
}

void Object::retire() {
    if (slot_ == 0)
        return;  // retired already
    SlotTable& t = table();
    Slot& s = t.slots[slot_];
    s.object = nullptr;
    // A new slot holds 1 while in use, 2 once freed and 3 for its next object, so an old handle
    // with 1 matches neither.
    s.generation += 1;
    t.free.push_back(slot_);
    --t.live;
    slot_ = 0;
    generation_ = 0;
}

Object* Object::lookup(uint32_t slot, uint32_t generation) {
    if (generation == 0)
        return nullptr;
    SlotTable& t = table();
    if (slot >= t.slots.size())
        return nullptr;
    const Slot& s = t.slots[slot];
    return s.generation == generation ? s.object : nullptr;
}

size_t Object::liveCount() {
    return table().live;
}

}  // namespace platform
