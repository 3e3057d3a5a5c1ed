/*
 * Keeps a stock of inactive template copies so that a block's start can reparent one instead of
 * building it. Want records a target and raises short_; while that flag is set, Step picks a
 * template through StartNext and expands it breadth first, a limited amount per call. A finished
 * copy moves to ready_, from which Take hands out the oldest and raises short_ again so that Step
 * refills the gap. An empty stock makes Take answer null rather than build.
 */
#include "level/BlockPrebuilt.h"

#include <algorithm>

#include "boot/AssetBundle_Manager.h"
#include "platform/core/Engine.h"
#include "platform/core/Template.h"
#include "platform/io/Bundle.h"

namespace tobrin {
using namespace platform;

namespace {

// The scene bundle's template, read the way the spawn points read it (the bundle keeps it).
// `parsed` tells that it was read from the bundle's file just now.
TemplateAsset* sceneTemplate(const std::string& name, bool* parsed = nullptr) {
    AssetBundle_Manager* abm = AssetBundle_Manager::instance.get();
    Bundle* scene = abm ? abm->GetBundle("scene") : nullptr;
    if (!scene)
        return nullptr;
    // A count that differs after the load means the asset was not held before it, so it was parsed
    // now.
    const size_t kept = scene->loadedAssetCount();
    TemplateAsset* asset = scene->load<TemplateAsset>(name);
    if (parsed)
        *parsed = scene->loadedAssetCount() != kept;
    return asset;
}

}  // namespace

void BlockPrebuilt::Want(const std::string& name, int count) {
    // A new name starts at 0. Requests do not add up: the largest one stands, so 3 followed by 2
    // leaves 3 and does not raise the flag.
    int& wanted = wanted_[name];
    if (count > wanted) {
        wanted = count;
        short_ = true;
    }
}

size_t BlockPrebuilt::ReadyCount(const std::string& name) const {
    const auto it = ready_.find(name);
    return it == ready_.end() ? 0 : it->second.size();
}

bool BlockPrebuilt::StartNext(GameObject* owner) {
    if (!short_)
        return false;
    for (const auto& [name, count] : wanted_) {
        std::vector<Copy>& ready = ready_[name];
        std::erase_if(ready, [](const Copy& c) { return !c.root; });
        if (static_cast<int>(ready.size()) >= count)
            continue;
        bool parsed = false;
        TemplateAsset* asset = sceneTemplate(name, &parsed);
        if (parsed)
            return false;  // a parse is the step's work; the copy begins at the next one
        if (!asset || !asset->data.is_object())
            continue;
        if (!holder_) {
            // Inactive, so nothing built under it wakes, runs or collides before it is taken.
            holder_ = GameObject::create("$BlockPrebuilt", owner);
            holder_->setActive(false);
        }
        std::shared_ptr<const CompiledTemplate> compiled = Templates::compiled(asset);
        const nlohmann::json& data = compiled ? Templates::dataOf(*compiled) : asset->data;
        const std::string rootName = data.value("name", std::string("Object"));
        GameObject* root =
            compiled ? Templates::instantiateNode(*compiled, data, holder_.get(), rootName)
                     : Templates::instantiateNode(data, holder_.get(), rootName);
        if (!root) {
            wanted_[name] = 0;  // a template that does not build is left to the spawn
            continue;
        }
        // `data` may refer into the compiled form. Moving the shared pointer leaves that form
        // where it is, so the node address queued next stays good while building_ holds it.
        building_ = {name, asset, root, {}, std::move(compiled)};
        building_.pending.emplace_back(&data, root);
        building = true;
        return true;
    }
    short_ = false;
    return false;
}

bool BlockPrebuilt::Step(GameObject* owner, int objects) {
    // `made` is spent once per pass and once per child, and is checked between nodes, not between
    // siblings. With `objects` at 4, a fresh root with six children ends the call at 7; the
    // children's own nodes wait in pending for the next call.
    for (int made = 0; made < objects;) {
        if (!building && !StartNext(owner))
            return false;
        // pending holds raw pointers into the template's data, so this check has to come before
        // any of them is followed.
        if (!building_.root || !building_.asset) {
            // The template went with its bundle: the copy is not finished.
            if (GameObject* root = building_.root.get())
                GameObject::destroy(root);
            building_ = {};
            building = false;
            continue;
        }
        ++made;
        while (!building_.pending.empty() && made < objects) {
            auto [node, object] = building_.pending.front();
            building_.pending.pop_front();
            GameObject* parent = object.get();
            if (!parent || !node->contains("children") || !(*node)["children"].is_array())
                continue;
            for (const nlohmann::json& child : (*node)["children"]) {
                GameObject* g = building_.compiled
                                    ? Templates::instantiateNode(*building_.compiled, child, parent,
                                                                 building_.name)
                                    : Templates::instantiateNode(child, parent, building_.name);
                ++made;
                if (!g) {
                    GameObject::destroy(building_.root.get());
                    // The name is needed here before building_ is emptied, and the loop must then
                    // be left at once, since the children being walked may belong to the compiled
                    // form just released.
                    wanted_[building_.name] = 0;
                    building_ = {};
                    building = false;
                    break;
                }
                building_.pending.emplace_back(&child, g);
            }
            if (!building)
                break;
        }
        if (building && building_.pending.empty()) {
            ready_[building_.name].push_back({building_.asset, building_.root});
            building_ = {};
            building = false;
        }
    }
    return true;
}

GameObject* BlockPrebuilt::Take(const std::string& name, const TemplateAsset* asset, Vec3 at,
                                GameObject* parent) {
    const auto it = ready_.find(name);
    if (it == ready_.end() || !asset || !parent) {
        ++missed;
        return nullptr;
    }
    std::vector<Copy>& ready = it->second;
    while (!ready.empty()) {
        const Copy copy = ready.front();
        ready.erase(ready.begin());
        GameObject* root = copy.root.get();
        if (!root)
            continue;
        // A matching name is not enough: a copy made from another asset object than the one asked
        // for is discarded, and the next in line is tried.
        if (copy.asset.get() != asset) {
            GameObject::destroy(root);
            short_ = true;
            continue;
        }
        // As Templates::instantiate places a template: every component wakes, in the order it
        // was made, once the whole copy stands where it belongs.
        Engine::CreationBatch batch(*Engine::current());
        root->setParent(parent, false);
        root->transform().setPosition(at);
        root->transform().setEulerAngles({0, 0, 0});
        ++taken;
        short_ = true;
        return root;
    }
    ++missed;
    return nullptr;
}

// The holder, short_ and the counters survive. With wanted_ empty, Step finds nothing to build
// until Want is called again.
void BlockPrebuilt::Clear() {
    if (GameObject* root = building_.root.get())
        GameObject::destroy(root);
    building_ = {};
    building = false;
    for (auto& [name, copies] : ready_)
        for (const Copy& c : copies)
            if (GameObject* root = c.root.get())
                GameObject::destroy(root);
    ready_.clear();
    wanted_.clear();
}

}  // namespace tobrin
