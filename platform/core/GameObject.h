#pragma once
#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace platform {

class GameObject;
class Scene;
class Transform;

// An engine service that keeps its own copy of objects' poses (the physics world's bodies)
// and wants to hear when one may be stale instead of comparing every object every step.
class TransformWatcher {
public:
    // `t` (watched by this watcher), or one of its ancestors, was moved, turned, scaled or
    // reparented, or its object's layer was set. Called once until `t.takeChange()`.
    virtual void transformChanged(Transform& t) = 0;

protected:
    ~TransformWatcher() = default;
};

// Position, rotation (Euler degrees) and scale of a scene object, local to its parent.
// x grows to the right, y upwards, z is depth (larger is farther from the camera).
class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}

    GameObject& gameObject() const { return owner_; }
    Transform* parent() const;

    Vec3 localPosition() const { return localPosition_; }
    Vec3 localEulerAngles() const { return localEuler_; }
    Vec3 localScale() const { return localScale_; }
    void setLocalPosition(Vec3 p);
    void setLocalEulerAngles(Vec3 e);
    void setLocalScale(Vec3 s);

    Vec3 position() const;
    void setPosition(Vec3 p);
    Vec3 eulerAngles()
        const;  // sum of the chain's angles: exact for the 2D rotations the game uses
    void setEulerAngles(Vec3 e);
    // The object's up direction in the plane of play (its turn about z).
    Vec2 up() const {
        const float a = eulerAngles().z * kDegToRad;
        return {-std::sin(a), std::cos(a)};
    }
    Vec3 lossyScale() const;
    void translate(Vec3 delta) { setPosition(position() + delta); }

    const Mat4& localToWorld() const;

    // Watches are counted and come from one watcher at a time: false when another watcher
    // holds this transform. A watched transform reports its first change after each take.
    bool watch(TransformWatcher& watcher);
    // Returns whether the last watch went while a reported change was still untaken (the
    // watcher then drops it from whatever it queued).
    bool unwatch(TransformWatcher& watcher);
    void takeChange() { changeReported_ = false; }

private:
    friend class GameObject;
    void markDirty();
    void changed() {
        if (watchedBelow_ != 0)
            reportChange();
    }
    void reportChange();
    void reportOwnChange();
    // Adds `n` to the watched count of this transform and every ancestor.
    void addWatchedBelow(int64_t n);

    GameObject& owner_;
    Vec3 localPosition_{};
    Vec3 localEuler_{};
    Vec3 localScale_ = Vec3::one();
    mutable Mat4 world_;
    mutable bool dirty_ = true;
    bool changeReported_ = false;
    TransformWatcher* watcher_ = nullptr;
    uint32_t watchRefs_ = 0;
    uint32_t watchedBelow_ = 0;  // watched transforms in this subtree, this one included
};

// A scene object: name, tag, layer, active flag, transform, ordered children and components.
class GameObject final : public Object {
public:
    // Creates an object in the active scene (or under `parent`).
    static GameObject* create(std::string name, GameObject* parent = nullptr);
    // Destroys an object or a component at the end of the frame (children go with their parent).
    static void destroy(Object* target);
    // Like destroy, after `delay` seconds of game time.
    static void destroy(Object* target, float delay);
    // Finds an active object by name ("A/B" walks a path from a root) in the loaded scenes.
    static GameObject* find(std::string_view nameOrPath);
    static GameObject* findWithTag(std::string_view tag);
    static std::vector<GameObject*> findAllWithTag(std::string_view tag);

    ~GameObject() override;

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    bool compareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void setLayer(int layer);

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);
    bool destroying() const { return destroying_; }

    Scene* scene() const { return scene_; }

    // Hierarchy.
    GameObject* parent() const { return parent_; }
    void setParent(GameObject* parent, bool worldPositionStays = true);
    size_t childCount() const { return children_.size(); }
    GameObject* child(size_t index) const;
    GameObject* findChild(std::string_view nameOrPath) const;  // "a/b/c" relative to this object
    size_t siblingIndex() const;
    void setSiblingIndex(size_t index);
    void setAsFirstSibling() { setSiblingIndex(0); }
    void setAsLastSibling();
    std::string path() const;

    // Components.
    template <class T, class... Args>
    T* addComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        attach(std::move(c));
        return raw;
    }
    Component* addComponent(std::unique_ptr<Component> component);
    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (c->is<T>())
                return static_cast<T*>(c.get());
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (c->is<T>())
                out.push_back(static_cast<T*>(c.get()));
        return out;
    }
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_)
            return nullptr;
        if (T* t = getComponent<T>())
            return t;
        for (auto& ch : children_)
            if (T* t = ch->getComponentInChildren<T>(includeInactive))
                return t;
        return nullptr;
    }
    // Every component of kind T on this object and below it, depth first.
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collectInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T>
    void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_)
            return;
        for (auto& c : components_)
            if (c->is<T>())
                out.push_back(static_cast<T*>(c.get()));
        for (auto& ch : children_)
            ch->collectInChildren<T>(out, includeInactive);
    }
    template <class T>
    T* getComponentInParent() const {
        for (const GameObject* g = this; g; g = g->parent_)
            if (T* t = g->getComponent<T>())
                return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Calls the named operation on every component of this object that has it.
    // Returns whether any component handled it.
    bool sendMessage(const std::string& name, const std::any& arg = {});

private:
    friend class Scene;
    friend class SceneManager;
    friend class Engine;
    friend class Transform;

    explicit GameObject(std::string name);
    void attach(std::unique_ptr<Component> component);
    void updateActiveInHierarchy(bool parentActive);
    void setScene(Scene* scene);

    Transform transform_{*this};
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroying_ = false;
    GameObject* parent_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace platform
