/*
 * Holds the loaded scenes and carries out requests to load and unload them. Requests are queued
 * with an operation object and run by commitPending, which unloads by destroying a scene's root
 * objects and loads by running the builder registered under the scene's name. A separate kept
 * scene stands outside the list of scenes, so neither a lookup by name nor a single load touches
 * it. Unloaded scenes stay in the list until their roots are gone.
 */
#include "platform/core/Scene.h"

#include <algorithm>

#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

namespace platform {

Scene::Scene(std::string name) : name_(std::move(name)) {}
Scene::~Scene() {
    roots_.clear();
}

std::map<std::string, SceneRegistry::Builder>& SceneRegistry::builders() {
    // Made on first use, so a module can register scenes from a static initialiser in whatever
    // order those run.
    static std::map<std::string, Builder> b;
    return b;
}

void SceneRegistry::add(const std::string& name, Builder builder) {
    builders()[name] = std::move(builder);
}
bool SceneRegistry::has(const std::string& name) {
    return builders().count(name) > 0;
}
const SceneRegistry::Builder* SceneRegistry::get(const std::string& name) {
    // The pointer stays valid as more scenes are registered, because map entries do not move.
    auto it = builders().find(name);
    return it == builders().end() ? nullptr : &it->second;
}

SceneManager::SceneManager() : kept_(std::make_unique<Scene>(kKeptSceneName)) {}

SceneManager::~SceneManager() {
    // The kept scene goes last; by member order alone it would go before the other scenes.
    scenes_.clear();
    kept_.reset();
}

bool SceneManager::setActiveScene(Scene* scene) {
    if (!scene || !scene->isLoaded() || scene == kept_.get())
        return false;
    active_ = scene;
    return true;
}

// With several scenes of one name, the earliest loaded is found.
Scene* SceneManager::getSceneByName(const std::string& name) const {
    for (auto& s : scenes_)
        if (s->loaded_ && s->name() == name)
            return s.get();
    return nullptr;
}

std::vector<Scene*> SceneManager::loadedScenes() const {
    std::vector<Scene*> out;
    for (auto& s : scenes_)
        if (s->loaded_)
            out.push_back(s.get());
    return out;
}

Scene* SceneManager::createScene(const std::string& name) {
    scenes_.push_back(std::make_unique<Scene>(name));
    Scene* s = scenes_.back().get();
    // Unlike a queued load, this leaves an existing active scene as it is.
    if (!active_)
        active_ = s;
    return s;
}

std::shared_ptr<AsyncOperation> SceneManager::loadSceneAsync(const std::string& name,
                                                             LoadMode mode) {
    auto op = std::make_shared<AsyncOperation>();
    if (!SceneRegistry::has(name)) {
        Log::error("scene not found: " + name);
        // The operation is completed although nothing loads, so that code waiting for it does not
        // wait for ever.
        op->complete();
        return op;
    }
    pending_.push_back({Pending::Kind::Load, name, mode, op});
    return op;
}

std::shared_ptr<AsyncOperation> SceneManager::unloadSceneAsync(const std::string& name) {
    auto op = std::make_shared<AsyncOperation>();
    // The name is looked up when the request is carried out, so it can match a scene whose load
    // was queued earlier in the same frame. The load mode is not used for an unload.
    pending_.push_back({Pending::Kind::Unload, name, LoadMode::Additive, op});
    return op;
}

void SceneManager::dontDestroyOnLoad(GameObject* object) {
    if (!object)
        return;
    // Scenes own only root objects, so a child takes its whole tree along.
    while (object->parent())
        object = object->parent();
    Scene* from = object->scene();
    if (from == kept_.get() || !from)
        return;
    auto it = std::find_if(from->roots_.begin(), from->roots_.end(),
                           [object](auto& p) { return p.get() == object; });
    if (it == from->roots_.end())
        return;
    // Ownership moves first and the emptied entry is erased after it. The iterator survives the
    // push because the two scenes are different and so are their lists.
    kept_->roots_.push_back(std::move(*it));
    from->roots_.erase(it);
    object->setScene(kept_.get());
}

void SceneManager::unloadScene(Scene* scene) {
    if (!scene || !scene->loaded_)
        return;
    // Cleared first, so that lookups and the choice of a new active scene below pass this scene
    // over.
    scene->loaded_ = false;
    // Works from a copy of the pointers, so the loop does not depend on the root list staying
    // unchanged while objects are destroyed.
    std::vector<GameObject*> roots;
    for (auto& r : scene->roots_)
        roots.push_back(r.get());
    for (GameObject* r : roots)
        GameObject::destroy(r);
    Engine::current()->commitDestruction();
    if (active_ == scene) {
        active_ = nullptr;
        // The first scene still loaded takes over, or none if this was the last.
        for (auto& s : scenes_)
            if (s->loaded_) {
                active_ = s.get();
                break;
            }
    }
}

void SceneManager::removeUnloaded() {
    std::erase_if(scenes_,
                  [](const std::unique_ptr<Scene>& s) { return !s->loaded_ && s->roots_.empty(); });
}

void SceneManager::commitPending() {
    // The queue is swapped out before it is run, so a builder can ask for further loads without
    // disturbing the loop. Those form the next batch and are done in this same call.
    while (!pending_.empty()) {
        std::vector<Pending> batch;
        batch.swap(pending_);
        for (Pending& p : batch) {
            if (p.kind == Pending::Kind::Unload) {
                if (Scene* s = getSceneByName(p.name))
                    unloadScene(s);
                else
                    Log::warning("unload: scene not loaded: " + p.name);
                p.op->complete();
                continue;
            }
            if (p.mode == LoadMode::Single) {
                // This walks a copy of the list, and the kept scene is not in it.
                for (Scene* s : loadedScenes())
                    unloadScene(s);
            }
            Scene* previousActive = active_;
            scenes_.push_back(std::make_unique<Scene>(p.name));
            Scene* scene = scenes_.back().get();
            active_ = scene;  // the builder's objects go into the new scene
            {
                Engine::CreationBatch batch(*Engine::current());
                (*SceneRegistry::get(p.name))(*scene);
            }
            // An additive load gives the active role back. If no loaded scene was active before,
            // the new scene keeps it.
            if (p.mode == LoadMode::Additive && previousActive && previousActive->loaded_)
                active_ = previousActive;
            p.op->complete();
        }
    }
    removeUnloaded();
}

}  // namespace platform
