#pragma once

namespace platform {

// Run-time type of a component class, with its base, for typed lookup without dynamic_cast.
struct TypeInfo {
    const char* name;
    const TypeInfo* base;

    bool isA(const TypeInfo& other) const {
        for (const TypeInfo* t = this; t; t = t->base)
            if (t == &other)
                return true;
        return false;
    }
};

}  // namespace platform

// Declares a component class's type and the frame phases it takes part in; place it in the
// public section of the class.
#define PLATFORM_COMPONENT(Class, Base)                                      \
    static const ::platform::TypeInfo& staticType() {                        \
        static const ::platform::TypeInfo info{#Class, &Base::staticType()}; \
        return info;                                                         \
    }                                                                        \
    const ::platform::TypeInfo& type() const override {                      \
        return staticType();                                                 \
    }                                                                        \
    unsigned framePhases() const override {                                  \
        return ::platform::Component::framePhasesOf<Class>(this);            \
    }
