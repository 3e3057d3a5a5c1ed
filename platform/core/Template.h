#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/io/Assets.h"

namespace platform {

class GameObject;

// Component types that templates may name. Each folder registers its own.
// A name belongs to one type: registering the same type under it again changes nothing (so a
// folder's registration may run twice in one process), a different type under a taken name is
// refused with a logged error instead of replacing the first.
class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;
    // `type` tells one class from another (see typeKey); null means "unknown", and such a
    // name can never be registered twice. Returns whether the name now makes this type.
    static bool add(const std::string& typeName, Factory factory, const void* type = nullptr);
    template <class T>
    static bool add(const std::string& typeName) {
        return add(
            typeName, [] { return std::make_unique<T>(); }, typeKey<T>());
    }
    static std::unique_ptr<Component> create(const std::string& typeName);
    static bool has(const std::string& typeName);

    // One address per class, without RTTI.
    template <class T>
    static const void* typeKey() {
        static const char key = 0;
        return &key;
    }
};

// Builds scene objects from templates. Every instance is an independent copy:
// changing one never changes the template or another instance.
//
// Template form:
//   { "name": "Runner", "tag": "Player", "layer": 8, "active": true,
//     "position": [x, y, z], "rotation": [x, y, z], "scale": [x, y, z],
//     "components": [ { "type": "ShapeRenderer", ...fields } ],
//     "children": [ ...templates ] }
class Templates {
public:
    // At the template's own local transform, under `parent` (or in the active scene).
    static GameObject* instantiate(const nlohmann::json& data, GameObject* parent = nullptr);
    // At a world position and rotation (Euler degrees).
    static GameObject* instantiate(const nlohmann::json& data, Vec3 position, Vec3 rotation,
                                   GameObject* parent = nullptr);
    // From the asset's prepared form (made on its first use and shared by every asset of the
    // same bundle entry): the same objects, components and warnings as from its JSON.
    static GameObject* instantiate(const TemplateAsset* asset, Vec3 position, Vec3 rotation,
                                   GameObject* parent = nullptr);
    // A template prepared for building: every node's fields read and every component type
    // looked up once. Keeps `data` alive; null when the template is not an object.
    static std::shared_ptr<const CompiledTemplate> compile(
        std::shared_ptr<const nlohmann::json> data);
    static GameObject* instantiateCompiled(const CompiledTemplate& compiled, Vec3 position,
                                           Vec3 rotation, GameObject* parent = nullptr);
    // One node of a template: its object and components at the node's local transform under
    // `parent`, without its children, deactivated when the node says so. Making every node
    // under its parent's object, each parent's children in order, gives what instantiate
    // gives; so a big template can be built a part at a time (under an inactive parent, so
    // that nothing wakes before the whole exists). `templateName` names it in warnings.
    static GameObject* instantiateNode(const nlohmann::json& data, GameObject* parent,
                                       const std::string& templateName);
    // The same from a prepared template: `data` is a node of `compiled`'s own data (its
    // root or a child, however deep), built from what was read of it then. A node it does
    // not know is built from its JSON.
    static GameObject* instantiateNode(const CompiledTemplate& compiled, const nlohmann::json& data,
                                       GameObject* parent, const std::string& templateName);
    // The asset's prepared form (made on its first use, shared as instantiate shares it), or
    // null when its data is not an object.
    static std::shared_ptr<const CompiledTemplate> compiled(const TemplateAsset* asset);
    // The data a prepared template was made from: the nodes instantiateNode knows are its own.
    static const nlohmann::json& dataOf(const CompiledTemplate& compiled);

    // The object a component's template names under `key`: a path below `near` first, then
    // from a scene root. Logs a warning naming `owner` when the name finds nothing.
    static GameObject* findReference(const nlohmann::json& data, const char* key, GameObject* near,
                                     const char* owner);
    // Loads every component of the template (and its children) the way instantiate does,
    // without making objects, and returns the warnings instantiate would log for it: a key no
    // component read, an unknown component type. Content checks run every bundle through it.
    static std::vector<std::string> unreadFields(const nlohmann::json& data);
    static Vec3 readVec3(const nlohmann::json& v, Vec3 fallback);
    static Color readColor(const nlohmann::json& v, Color fallback);
};

}  // namespace platform
