#pragma once
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/Math.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/io/Assets.h"

namespace tobrin {

// Copies of the scene templates a block's start places (coin patterns, zombies), built ahead of
// need a few objects a frame under an inactive holder: nothing of them wakes, runs, draws or
// collides until taken. A taken copy is placed and wakes exactly as a freshly instantiated one
// would, in the frame and order the start asks for it: every draw, component and physics body
// follows then. A copy nobody takes costs memory, nothing of the run.
class BlockPrebuilt {
public:
    // Keeps at least `count` copies of the scene template `name` ready.
    void Want(const std::string& name, int count);
    // Builds a few more objects of the copies still wanted; false when there is nothing to do.
    bool Step(platform::GameObject* owner, int objects);
    // A ready copy of `asset` (the scene template `name`) placed at `at` under `parent`, as
    // Templates::instantiate(asset, at, {0, 0, 0}, parent) places one; else nullptr.
    platform::GameObject* Take(const std::string& name, const platform::TemplateAsset* asset,
                               platform::Vec3 at, platform::GameObject* parent);
    // Drops every copy, ready or in the making.
    void Clear();
    size_t ReadyCount(const std::string& name) const;
    int taken = 0, missed = 0;  // Take's answers so far: a copy, none

private:
    // The asset by a Ref: it reads as absent once its bundle is gone, so a copy or a build
    // never outlives the data it was made from.
    struct Copy {
        platform::Ref<platform::TemplateAsset> asset;
        platform::Ref<platform::GameObject> root;
    };
    struct Building {
        std::string name;
        platform::Ref<platform::TemplateAsset> asset;
        platform::Ref<platform::GameObject> root;
        std::deque<std::pair<const nlohmann::json*, platform::Ref<platform::GameObject>>> pending;
        // The asset's prepared form: its nodes are read once, not at every copy.
        std::shared_ptr<const platform::CompiledTemplate> compiled;
    };
    bool StartNext(platform::GameObject* owner);

    std::map<std::string, int> wanted_;
    std::map<std::string, std::vector<Copy>> ready_;
    Building building_;
    bool building = false;
    bool short_ = false;  // a copy may be missing: the wanted counts are to be looked over
    platform::Ref<platform::GameObject> holder_;
};

}  // namespace tobrin
