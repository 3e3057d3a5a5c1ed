#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace platform {

// Base of everything a handle can point at: scene objects, components and bundle assets.
// Each object holds a slot in one table; destroying it bumps the slot's generation, so
// every Ref to it reads as absent from then on.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    uint32_t slot() const { return slot_; }
    uint32_t generation() const { return generation_; }

    // Looks up a live object by slot and generation; nullptr when gone.
    static Object* lookup(uint32_t slot, uint32_t generation);
    static size_t liveCount();

protected:
    std::string name_;

private:
    friend class Engine;
    // Gives the slot back now, as the destructor would: every Ref reads absent and the slot
    // goes to the next new object, while the memory is freed later (the destructor then
    // leaves the table alone).
    void retire();

    uint32_t slot_;
    uint32_t generation_;
};

// A weak handle: reads as null once its target is destroyed or its bundle unloaded.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const T* target) {
        if (target) {
            slot_ = target->slot();
            generation_ = target->generation();
        }
    }
    template <class U>
    requires std::is_base_of_v<T, U> Ref(const Ref<U>& other) : Ref(other.get()) {}

    T* get() const { return static_cast<T*>(Object::lookup(slot_, generation_)); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return slot_ == o.slot_ && generation_ == o.generation_; }
    bool operator==(const T* p) const { return get() == p; }
    void reset() { slot_ = generation_ = 0; }

private:
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;  // 0 never names a live object
};

}  // namespace platform
