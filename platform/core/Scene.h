#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class GameObject;

// A named set of root objects, loaded alone or beside others.
class Scene {
public:
    explicit Scene(std::string name);
    ~Scene();

    const std::string& name() const { return name_; }
    const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
    bool isLoaded() const { return loaded_; }

private:
    friend class GameObject;
    friend class SceneManager;
    friend class Engine;

    std::string name_;
    bool loaded_ = true;
    std::vector<std::unique_ptr<GameObject>> roots_;
};

// Something that completes over frames (a scene load, a bundle open).
class AsyncOperation {
public:
    bool isDone() const { return done_; }
    float progress() const { return done_ ? 1.0f : progress_; }
    void complete() { done_ = true; }
    void setProgress(float p) { progress_ = p; }

private:
    bool done_ = false;
    float progress_ = 0;
};

// Scene builders by name: each module registers the scenes it provides.
class SceneRegistry {
public:
    using Builder = std::function<void(Scene&)>;
    static void add(const std::string& name, Builder builder);
    static bool has(const std::string& name);
    static const Builder* get(const std::string& name);

private:
    static std::map<std::string, Builder>& builders();
};

// Loads and unloads scenes. Changes take effect at the end of the frame they were asked in.
class SceneManager {
public:
    enum class LoadMode { Single, Additive };
    static constexpr const char* kKeptSceneName = "DontDestroyOnLoad";

    SceneManager();
    ~SceneManager();

    Scene* activeScene() const { return active_; }
    bool setActiveScene(Scene* scene);
    Scene* getSceneByName(const std::string& name) const;
    std::vector<Scene*> loadedScenes() const;
    // The scene of kept objects (always loaded, never active).
    Scene* keptScene() const { return kept_.get(); }
    // An empty scene made on the spot (tests, the program's first scene).
    Scene* createScene(const std::string& name);

    std::shared_ptr<AsyncOperation> loadSceneAsync(const std::string& name, LoadMode mode);
    void loadScene(const std::string& name, LoadMode mode = LoadMode::Single) {
        loadSceneAsync(name, mode);
    }
    std::shared_ptr<AsyncOperation> unloadSceneAsync(const std::string& name);
    // Moves a root object into the kept scene so that it survives single loads.
    void dontDestroyOnLoad(GameObject* object);

    // End-of-frame work, run by the engine after destruction.
    void commitPending();
    // Deletes scenes whose objects have all been destroyed (run after destruction commits).
    void removeUnloaded();
    bool hasPending() const { return !pending_.empty(); }

private:
    struct Pending {
        enum class Kind { Load, Unload } kind;
        std::string name;
        LoadMode mode;
        std::shared_ptr<AsyncOperation> op;
    };
    void unloadScene(Scene* scene);

    std::vector<std::unique_ptr<Scene>> scenes_;
    std::unique_ptr<Scene> kept_;
    Scene* active_ = nullptr;
    std::vector<Pending> pending_;
};

}  // namespace platform
