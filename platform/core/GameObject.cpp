/*
 * Keeps the scene tree of named objects, their poses and their active state. A GameObject is owned
 * by its parent's children_ or, at the top, by its scene's roots_; parent_ and scene_ are plain
 * back pointers that have to be kept in step with that. World matrices are cached: a pose setter
 * marks the subtree dirty and then tells watchers, and localToWorld() rebuilds on demand from the
 * nearest clean ancestor down. Activation flows from parent to children and hands components to
 * the engine, which must be running for creation, destruction and searches.
 */
#include "platform/core/GameObject.h"

#include <algorithm>

#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"

namespace platform {
namespace {

Engine& engine() {
    Engine* e = Engine::current();
    if (!e) {
        Log::error("scene objects need a running engine");
        std::abort();
    }
    return *e;
}

// Holds a Ref across the wait and asks it again afterwards, since the target may be gone by the
// time the routine resumes.
Routine delayedDestroy(Ref<Object> target, float delay) {
    co_await wait::seconds(delay);
    if (Object* o = target.get())
        GameObject::destroy(o);
}

// Splits "a/b/c" into its first segment and the rest.
std::pair<std::string_view, std::string_view> splitPath(std::string_view path) {
    size_t slash = path.find('/');
    if (slash == std::string_view::npos)
        return {path, {}};
    // A trailing slash leaves the rest empty, so find("A/") behaves like find("A").
    return {path.substr(0, slash), path.substr(slash + 1)};
}

GameObject* findByName(GameObject* g, std::string_view name) {
    // An inactive object hides its whole subtree from the search, because activity is inherited.
    if (!g->activeInHierarchy())
        return nullptr;
    if (g->name() == name)
        return g;
    for (size_t i = 0; i < g->childCount(); ++i)
        if (GameObject* r = findByName(g->child(i), name))
            return r;
    return nullptr;
}

void collectTagged(GameObject* g, std::string_view tag, std::vector<GameObject*>& out,
                   bool firstOnly) {
    if (!g->activeInHierarchy() || (firstOnly && !out.empty()))
        return;
    if (g->compareTag(tag))
        out.push_back(g);
    for (size_t i = 0; i < g->childCount(); ++i)
        collectTagged(g->child(i), tag, out, firstOnly);
}

std::vector<GameObject*> allRoots() {
    std::vector<GameObject*> roots;
    SceneManager& sm = engine().scenes();
    for (Scene* s : sm.loadedScenes())
        for (auto& r : s->roots())
            roots.push_back(r.get());
    for (auto& r : sm.keptScene()->roots())
        roots.push_back(r.get());
    return roots;
}

}  // namespace

// ---- Transform ----

Transform* Transform::parent() const {
    GameObject* p = owner_.parent();
    return p ? &p->transform() : nullptr;
}

void Transform::markDirty() {
    // A dirty transform has only dirty descendants, because localToWorld() cleans the parent
    // before the child. The walk can therefore stop here.
    if (dirty_)
        return;
    dirty_ = true;
    for (size_t i = 0; i < owner_.childCount(); ++i)
        owner_.child(i)->transform().markDirty();
}

void Transform::setLocalPosition(Vec3 p) {
    localPosition_ = p;
    markDirty();
    changed();
}
void Transform::setLocalEulerAngles(Vec3 e) {
    localEuler_ = e;
    markDirty();
    changed();
}
void Transform::setLocalScale(Vec3 s) {
    localScale_ = s;
    markDirty();
    changed();
}

bool Transform::watch(TransformWatcher& watcher) {
    if (watcher_ && watcher_ != &watcher)
        return false;
    watcher_ = &watcher;
    // Only the first watch raises the counts up the chain, so a transform adds 1 to its ancestors
    // however often it is watched.
    if (watchRefs_++ == 0)
        addWatchedBelow(1);
    return true;
}

bool Transform::unwatch(TransformWatcher& watcher) {
    if (watcher_ != &watcher || watchRefs_ == 0)
        return false;
    if (--watchRefs_ != 0)
        return false;
    addWatchedBelow(-1);
    watcher_ = nullptr;
    // The flag is handed back and cleared, so a later watch starts with no report outstanding.
    const bool pending = changeReported_;
    changeReported_ = false;
    return pending;
}

void Transform::addWatchedBelow(int64_t n) {
    // The sum is taken in 64 bits, so a negative n subtracts properly before the cast back.
    for (Transform* t = this; t; t = t->parent())
        t->watchedBelow_ = static_cast<uint32_t>(t->watchedBelow_ + n);
}

// Only the branches that hold watched transforms are walked.
void Transform::reportChange() {
    reportOwnChange();
    // The count includes this transform, so equality means no descendant is watched. With this one
    // and a single grandchild watched, it is 2 against 1 and the walk goes on.
    if (watchedBelow_ == (watchRefs_ != 0 ? 1u : 0u))
        return;
    for (size_t i = 0; i < owner_.childCount(); ++i)
        owner_.child(i)->transform().changed();
}

void Transform::reportOwnChange() {
    if (watchRefs_ == 0 || changeReported_)
        return;
    // Set before the call, so a watcher that calls takeChange() inside transformChanged() can be
    // told of the next change.
    changeReported_ = true;
    watcher_->transformChanged(*this);
}

const Mat4& Transform::localToWorld() const {
    if (dirty_) {
        Mat4 local = Mat4::trs(localPosition_, localEuler_, localScale_);
        Transform* p = parent();
        world_ = p ? p->localToWorld() * local : local;
        dirty_ = false;
    }
    return world_;
}

Vec3 Transform::position() const {
    // A root's local position is its world position, so no matrix is needed.
    if (!owner_.parent())
        return localPosition_;
    return localToWorld().translation();
}

void Transform::setPosition(Vec3 p) {
    Transform* parentT = parent();
    setLocalPosition(parentT ? parentT->localToWorld().inverse().transformPoint(p) : p);
}

Vec3 Transform::eulerAngles() const {
    Vec3 e = localEuler_;
    for (Transform* p = parent(); p; p = p->parent())
        e += p->localEuler_;
    return e;
}

void Transform::setEulerAngles(Vec3 e) {
    Transform* p = parent();
    // Undoes the summing in eulerAngles(): under a parent at 30 degrees, a world angle of 90 is
    // stored as 60.
    setLocalEulerAngles(p ? e - p->eulerAngles() : e);
}

Vec3 Transform::lossyScale() const {
    Vec3 s = localScale_;
    for (Transform* p = parent(); p; p = p->parent())
        s = {s.x * p->localScale_.x, s.y * p->localScale_.y, s.z * p->localScale_.z};
    return s;
}

// ---- GameObject ----

GameObject::GameObject(std::string name) {
    name_ = std::move(name);
}

// Members are destroyed in reverse order of declaration, which would drop components_ before
// children_. The explicit clears turn that round, while transform_ and the other members still
// exist.
GameObject::~GameObject() {
    // Children first, then own components, so that nothing outlives what it hangs on.
    children_.clear();
    components_.clear();
}

GameObject* GameObject::create(std::string name, GameObject* parent) {
    Engine& e = engine();
    std::unique_ptr<GameObject> go(new GameObject(std::move(name)));
    GameObject* raw = go.get();
    if (parent) {
        raw->parent_ = parent;
        raw->scene_ = parent->scene_;
        // Copied directly, without updateActiveInHierarchy(), as a new object has no components to
        // notify.
        raw->activeInHierarchy_ = parent->activeInHierarchy_;
        parent->children_.push_back(std::move(go));
    } else {
        Scene* scene = e.scenes().activeScene();
        if (!scene)
            scene = e.scenes().createScene("Untitled");
        raw->scene_ = scene;
        raw->activeInHierarchy_ = true;
        scene->roots_.push_back(std::move(go));
    }
    return raw;
}

void GameObject::destroy(Object* target) {
    if (target)
        engine().queueDestroy(target);
}

void GameObject::destroy(Object* target, float delay) {
    if (!target)
        return;
    if (delay <= 0)
        return destroy(target);
    engine().routines().start(nullptr, delayedDestroy(Ref<Object>(target), delay));
}

GameObject* GameObject::find(std::string_view nameOrPath) {
    auto [first, rest] = splitPath(nameOrPath);
    for (GameObject* root : allRoots()) {
        if (rest.empty()) {
            if (GameObject* g = findByName(root, first))
                return g;
        } else if (root->name() == first && root->activeInHierarchy()) {
            // findChild() ignores activity, so the object it returns is checked here.
            if (GameObject* g = root->findChild(rest); g && g->activeInHierarchy())
                return g;
        }
    }
    return nullptr;
}

GameObject* GameObject::findWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    for (GameObject* root : allRoots()) {
        collectTagged(root, tag, out, true);
        if (!out.empty())
            return out.front();
    }
    return nullptr;
}

std::vector<GameObject*> GameObject::findAllWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    for (GameObject* root : allRoots())
        collectTagged(root, tag, out, false);
    return out;
}

void GameObject::setLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Log::warning("layer out of range 0-31 for " + name_ + ": " + std::to_string(layer));
        return;
    }
    layer_ = layer;
    // The layer belongs to this object alone, so children are not reported and no matrix goes
    // dirty.
    transform_.reportOwnChange();
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active)
        return;
    activeSelf_ = active;
    updateActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
}

void GameObject::updateActiveInHierarchy(bool parentActive) {
    bool now = parentActive && activeSelf_ && !destroying_;
    // Children take only this value from above, so an unchanged result ends the walk.
    if (now == activeInHierarchy_)
        return;
    activeInHierarchy_ = now;
    Engine& e = engine();
    // Snapshot: callbacks may add components.
    std::vector<Component*> comps;
    comps.reserve(components_.size());
    for (auto& c : components_)
        comps.push_back(c.get());
    for (Component* c : comps) {
        // attach() does not announce a component to the engine while the object is inactive, so
        // one that has not awoken is announced now. The others only need their state refreshed.
        if (now && !c->awoken_)
            e.componentAdded(c);
        else
            e.refreshComponent(c);
    }
    // Indexed, with the size read on each pass, because callbacks run during the walk may add
    // children.
    for (size_t i = 0; i < children_.size(); ++i)
        children_[i]->updateActiveInHierarchy(now);
}

void GameObject::setScene(Scene* scene) {
    scene_ = scene;
    for (auto& c : children_)
        c->setScene(scene);
}

GameObject* GameObject::child(size_t index) const {
    return index < children_.size() ? children_[index].get() : nullptr;
}

GameObject* GameObject::findChild(std::string_view nameOrPath) const {
    auto [first, rest] = splitPath(nameOrPath);
    for (auto& c : children_) {
        if (c->name() != first)
            continue;
        if (rest.empty())
            return c.get();
        if (GameObject* g = c->findChild(rest))
            return g;
    }
    return nullptr;
}

size_t GameObject::siblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : scene_->roots_;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this)
            return i;
    return 0;
}

void GameObject::setSiblingIndex(size_t index) {
    auto& list = parent_ ? parent_->children_ : scene_->roots_;
    size_t from = siblingIndex();
    index = std::min(index, list.size() - 1);
    if (from == index)
        return;
    // The index is the final position, counted after the removal: moving A to 2 in [A, B, C, D]
    // gives [B, C, A, D].
    std::unique_ptr<GameObject> self = std::move(list[from]);
    list.erase(list.begin() + static_cast<long>(from));
    list.insert(list.begin() + static_cast<long>(index), std::move(self));
}

void GameObject::setAsLastSibling() {
    const auto& list = parent_ ? parent_->children_ : scene_->roots_;
    setSiblingIndex(list.size() - 1);
}

std::string GameObject::path() const {
    return parent_ ? parent_->path() + "/" + name_ : name_;
}

void GameObject::setParent(GameObject* parent, bool worldPositionStays) {
    if (parent == parent_)
        return;
    // Starts at the new parent itself, so parenting an object to itself is refused too. A cycle
    // would make the upward walks endless.
    for (GameObject* p = parent; p; p = p->parent_)
        if (p == this) {
            Log::warning("cannot parent " + name_ + " under its own descendant");
            return;
        }
    // Read before the links change, as these getters walk the old chain of parents.
    const Vec3 worldPos = transform_.position();
    const Vec3 worldEuler = transform_.eulerAngles();
    const Vec3 worldScale = transform_.lossyScale();

    auto& from = parent_ ? parent_->children_ : scene_->roots_;
    auto it = std::find_if(from.begin(), from.end(), [this](auto& p) { return p.get() == this; });
    std::unique_ptr<GameObject> self = std::move(*it);
    from.erase(it);

    // The watches of the whole subtree move along: with 3 in it, the old ancestors lose 3 and the
    // new ones gain 3. Without this, reportChange() would skip branches that hold watched
    // transforms.
    const uint32_t watched = transform_.watchedBelow_;
    if (parent_ && watched != 0)
        parent_->transform_.addWatchedBelow(-static_cast<int64_t>(watched));
    parent_ = parent;
    if (parent && watched != 0)
        parent->transform_.addWatchedBelow(watched);
    if (parent) {
        parent->children_.push_back(std::move(self));
        setScene(parent->scene_);
    } else {
        // A detached object stays in its own scene while that is loaded, and otherwise goes to the
        // active one.
        Scene* scene = scene_;
        if (!scene || !scene->isLoaded())
            scene = engine().scenes().activeScene();
        scene->roots_.push_back(std::move(self));
        setScene(scene);
    }
    if (worldPositionStays) {
        transform_.setPosition(worldPos);
        transform_.setEulerAngles(worldEuler);
        Vec3 ps = parent ? parent->transform_.lossyScale() : Vec3::one();
        // A world scale of 6 under a parent scale of 2 becomes 3. A parent scale of 0 cannot be
        // divided out, so that axis takes the world value.
        auto div = [](float a, float b) { return b == 0 ? a : a / b; };
        transform_.setLocalScale(
            {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)});
    } else {
        // The local values stay but the world pose may not, and no setter has run to mark and
        // report it.
        transform_.markDirty();
        transform_.changed();
    }
    // Runs last, so component callbacks find the object already in its new place.
    updateActiveInHierarchy(parent ? parent->activeInHierarchy_ : true);
}

Component* GameObject::addComponent(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    attach(std::move(component));
    return raw;
}

void GameObject::attach(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    raw->gameObject_ = this;
    components_.push_back(std::move(component));
    // The owner and the list entry are set before the engine hears of the component. On an
    // inactive object the announcement waits for updateActiveInHierarchy().
    if (activeInHierarchy_)
        engine().componentAdded(raw);
}

bool GameObject::sendMessage(const std::string& name, const std::any& arg) {
    bool handled = false;
    for (size_t i = 0; i < components_.size(); ++i)
        handled |= components_[i]->handleMessage(name, arg);
    return handled;
}

}  // namespace platform
