#pragma once

// Sets a manager's static `instance` for one scope and puts the previous reference back when
// the scope ends, so one test's managers never leak into the next.
template <class T>
class ScopedInstance {
public:
    explicit ScopedInstance(T* value = nullptr) : saved_(T::instance) { T::instance = value; }
    ~ScopedInstance() { T::instance = saved_; }
    ScopedInstance(const ScopedInstance&) = delete;
    ScopedInstance& operator=(const ScopedInstance&) = delete;

    void set(T* value) { T::instance = value; }

private:
    decltype(T::instance) saved_;
};
