/*
 * Builds trees of game objects with their components from JSON templates. A template can be built
 * straight from its JSON, or first compiled into a node tree with the fields already read, which
 * is then built as often as needed. Both ways create components through the table of factories by
 * type name and warn about keys a component did not read. A template asset keeps its compiled form
 * after the first use. JSON errors raised while building are caught in the public functions, which
 * log them and return null.
 */
#include "platform/core/Template.h"

#include <optional>
#include <unordered_map>

#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"

namespace platform {
namespace {

struct Registered {
    ComponentRegistry::Factory factory;
    // Identifies the class behind the name, so that registering it twice can be told from a clash.
    // Null means that it is not known.
    const void* type = nullptr;
};

std::map<std::string, Registered>& factories() {
    // Entries are added and not removed, and map entries do not move, so compiled templates can
    // hold pointers to them.
    static std::map<std::string, Registered> f;
    return f;
}

// The line for a key a component's reader left alone. Only components that read through
// `Fields` are judged: a reader of its own does not say what it read.
std::vector<std::string> unreadLines(const std::string& templateName, const std::string& type,
                                     const std::vector<std::string>& keys) {
    std::vector<std::string> lines;
    // For template Door, component Mover and a stray key "sped", the line reads: template Door:
    // Mover does not read "sped".
    for (const std::string& key : keys)
        lines.push_back("template " + templateName + ": " + type + " does not read \"" + key +
                        "\"");
    return lines;
}

std::vector<std::string> unreadKeys(const FieldsRecord& record) {
    // An empty result means either that no key was left over or that the component did not read
    // through Fields; callers treat both alike.
    return record.used() ? record.unread() : std::vector<std::string>();
}

std::vector<std::string> unreadLines(const std::string& templateName, const std::string& type,
                                     const FieldsRecord& record) {
    return unreadLines(templateName, type, unreadKeys(record));
}

void reportUnread(const std::string& templateName, const std::string& type,
                  const FieldsRecord& record) {
    for (const std::string& line : unreadLines(templateName, type, record))
        Log::warning(line);
}

// A trial run of the check: each component is created and loaded without an object to sit on, then
// dropped. A node's own components come before those of its children, and the lines carry the name
// of the root template.
void collectUnread(const nlohmann::json& t, const std::string& templateName,
                   std::vector<std::string>& out) {
    if (!t.is_object())
        return;
    if (t.contains("components") && t["components"].is_array()) {
        for (const auto& cd : t["components"]) {
            const std::string type = cd.value("type", std::string());
            std::unique_ptr<Component> c = ComponentRegistry::create(type);
            if (!c) {
                out.push_back("template " + templateName + ": unknown component type \"" + type +
                              "\"");
                continue;
            }
            // The record has to exist before load runs, since it collects the reads made in the
            // meantime.
            FieldsRecord record(cd);
            c->load(cd);
            for (std::string& line : unreadLines(templateName, type, record))
                out.push_back(std::move(line));
        }
    }
    if (t.contains("children") && t["children"].is_array())
        for (const auto& child : t["children"])
            collectUnread(child, templateName, out);
}

// The object of one template node with its components, without its children.
GameObject* buildNode(const nlohmann::json& t, GameObject* parent,
                      const std::string& templateName) {
    // A missing name falls back to "Object", while a name, tag or layer of the wrong type throws
    // and is caught by the public function that began the build.
    GameObject* go = GameObject::create(t.value("name", std::string("Object")), parent);
    if (t.contains("tag"))
        go->setTag(t["tag"].get<std::string>());
    if (t.contains("layer"))
        go->setLayer(t["layer"].get<int>());
    // Read in place: a copy of each array would cost every object made a few allocations.
    static const nlohmann::json kNone;
    // Returns a reference either into the template or to a shared null value, which readVec3
    // answers with its fallback.
    auto field = [&t](const char* key) -> const nlohmann::json& {
        const auto it = t.find(key);
        return it == t.end() ? kNone : *it;
    };
    Transform& tr = go->transform();
    tr.setLocalPosition(Templates::readVec3(field("position"), {}));
    tr.setLocalEulerAngles(Templates::readVec3(field("rotation"), {}));
    // A missing scale has to become one rather than zero. A scale of [2, 3] becomes (2, 3, 1),
    // with z taken from the fallback.
    tr.setLocalScale(Templates::readVec3(field("scale"), Vec3::one()));
    if (const auto components = t.find("components"); components != t.end()) {
        for (const auto& cd : *components) {
            const std::string type = cd.value("type", std::string());
            std::unique_ptr<Component> c = ComponentRegistry::create(type);
            if (!c) {
                Log::warning("template " + go->name() + ": unknown component type \"" + type +
                             "\"");
                continue;
            }
            {
                // The record ends with this block, before the component is added, so it covers the
                // reads of load alone.
                FieldsRecord record(cd);
                c->load(cd);
                reportUnread(templateName, type, record);
            }
            // Added only after loading, so the component already has its fields when it joins the
            // object.
            go->addComponent(std::move(c));
        }
    }
    return go;
}

// Builds a node and then its children below it. The template name passed down is that of the root,
// so a warning about an unread key in a deep child still names the template it came from.
GameObject* build(const nlohmann::json& t, GameObject* parent, const std::string& templateName) {
    GameObject* go = buildNode(t, parent, templateName);
    if (t.contains("children"))
        for (const auto& child : t["children"])
            build(child, go, templateName);
    // Deactivate last so that children inherit the state.
    if (t.contains("active") && !t["active"].get<bool>())
        go->setActive(false);
    return go;
}

}  // namespace

// A template's node tree with what building reads from the JSON already read. A template whose
// fields do not read (a tag that is no string, say) keeps no tree: it is built from its JSON, so
// that it fails part way just as it always has.
class CompiledTemplate {
public:
    struct Part {
        // Kept beside the pointer for the later lookup and for the warning about an unknown type.
        std::string type;
        const Registered* registered = nullptr;  // looked up again when unknown at compile time
        // Points into the JSON that the compiled template holds, and is valid as long as that is.
        const nlohmann::json* data = nullptr;
        // The keys its component did not read, found at its first build.
        mutable std::optional<std::vector<std::string>> unread;
    };
    struct Node {
        std::string name;
        // Tag and layer stay empty when the template does not give them, and the built object then
        // keeps the values it was created with.
        std::optional<std::string> tag;
        std::optional<int> layer;
        Vec3 position, rotation, scale;
        // True only if the template has "active" and it is false; a missing key leaves the object
        // active.
        bool deactivate = false;
        std::vector<Part> parts;
        // In the order of the JSON children, which indexNodes relies on to pair the two trees.
        std::vector<Node> children;
    };

    // Owns the JSON that the parts and the node index point into, so it has to live as long as
    // they do.
    std::shared_ptr<const nlohmann::json> data;
    std::optional<Node> root;  // empty: build from `data`
    std::string templateName;
    // Each JSON node's prepared node, for building a node at a time.
    std::unordered_map<const nlohmann::json*, const Node*> nodes;
};

namespace {

// Turns one JSON node and its children into prepared nodes. The result keeps pointers into the
// JSON, so the caller must hold on to it. A field of the wrong type throws, and compile then drops
// the tree.
CompiledTemplate::Node compileNode(const nlohmann::json& t) {
    // The same reads, in the same order, as buildNode and build make.
    CompiledTemplate::Node n;
    n.name = t.value("name", std::string("Object"));
    if (t.contains("tag"))
        n.tag = t["tag"].get<std::string>();
    if (t.contains("layer"))
        n.layer = t["layer"].get<int>();
    static const nlohmann::json kNone;
    auto field = [&t](const char* key) -> const nlohmann::json& {
        const auto it = t.find(key);
        return it == t.end() ? kNone : *it;
    };
    n.position = Templates::readVec3(field("position"), {});
    n.rotation = Templates::readVec3(field("rotation"), {});
    n.scale = Templates::readVec3(field("scale"), Vec3::one());
    if (const auto components = t.find("components"); components != t.end()) {
        for (const auto& cd : *components) {
            CompiledTemplate::Part part;
            part.type = cd.value("type", std::string());
            // An unknown type leaves the pointer null instead of failing, so a component
            // registered after compiling is still found when the template is built.
            if (auto it = factories().find(part.type); it != factories().end())
                part.registered = &it->second;
            part.data = &cd;
            n.parts.push_back(std::move(part));
        }
    }
    if (t.contains("children"))
        for (const auto& child : t["children"])
            n.children.push_back(compileNode(child));
    n.deactivate = t.contains("active") && !t["active"].get<bool>();
    return n;
}

// Does for a prepared node what build does for a JSON node. Without children it also leaves out
// the deactivation, which the caller then has to apply.
GameObject* buildCompiled(const CompiledTemplate::Node& n, GameObject* parent,
                          const std::string& templateName, bool withChildren = true) {
    GameObject* go = GameObject::create(n.name, parent);
    if (n.tag)
        go->setTag(*n.tag);
    if (n.layer)
        go->setLayer(*n.layer);
    Transform& tr = go->transform();
    tr.setLocalPosition(n.position);
    tr.setLocalEulerAngles(n.rotation);
    tr.setLocalScale(n.scale);
    for (const CompiledTemplate::Part& part : n.parts) {
        const Registered* registered = part.registered;
        if (!registered)
            if (auto it = factories().find(part.type); it != factories().end())
                registered = &it->second;
        std::unique_ptr<Component> c = registered ? registered->factory() : nullptr;
        if (!c) {
            Log::warning("template " + go->name() + ": unknown component type \"" + part.type +
                         "\"");
            continue;
        }
        // The first build fills the list of unread keys. It is mutable, so this works on a
        // template that is otherwise constant.
        if (!part.unread) {
            FieldsRecord record(*part.data);
            c->load(*part.data);
            part.unread = unreadKeys(record);
        } else {
            // The keys a component reads follow from its data: they were found at the first
            // build, and recording them again would cost each build more than the rest of
            // the component's loading.
            c->load(*part.data);
        }
        // The warnings are repeated at every build, as they are when building straight from JSON;
        // only the search for the keys is saved.
        for (const std::string& line : unreadLines(templateName, part.type, *part.unread))
            Log::warning(line);
        go->addComponent(std::move(c));
    }
    if (!withChildren)
        return go;
    for (const CompiledTemplate::Node& child : n.children)
        buildCompiled(child, go, templateName);
    // Comes after the children, so that they exist when the state is passed down.
    if (n.deactivate)
        go->setActive(false);
    return go;
}

// Walks the JSON and the prepared tree in step and maps the address of each JSON node to its
// prepared node. Lookup is by identity, so an equal copy of the JSON is not found, and neither
// tree may move afterwards.
void indexNodes(const CompiledTemplate::Node& n, const nlohmann::json& t,
                std::unordered_map<const nlohmann::json*, const CompiledTemplate::Node*>& out) {
    out[&t] = &n;
    if (!t.contains("children"))
        return;
    size_t i = 0;
    for (const auto& child : t["children"])
        indexNodes(n.children[i++], child, out);
}

}  // namespace

// Returns true for a new name or for the same class registered again, in which case the first
// factory stays. A different class under a taken name is refused.
bool ComponentRegistry::add(const std::string& typeName, Factory factory, const void* type) {
    auto [it, added] = factories().try_emplace(typeName, Registered{std::move(factory), type});
    if (added)
        return true;
    // A null type proves nothing, so a second registration without one counts as a clash.
    if (type && it->second.type == type)
        return true;
    Log::error("component type \"" + typeName +
               "\" is already registered for another class; the new one is refused");
    return false;
}

// Returns null for an unknown type; the callers here warn and go on with the next component.
std::unique_ptr<Component> ComponentRegistry::create(const std::string& typeName) {
    auto it = factories().find(typeName);
    return it == factories().end() ? nullptr : it->second.factory();
}

bool ComponentRegistry::has(const std::string& typeName) {
    return factories().count(typeName) > 0;
}

GameObject* Templates::instantiate(const nlohmann::json& data, GameObject* parent) {
    if (!data.is_object()) {
        Log::error("instantiate: template is not an object");
        return nullptr;
    }
    try {
        // The batch spans the whole tree, so it closes only once all nodes are made.
        Engine::CreationBatch batch(*Engine::current());
        return build(data, parent, data.value("name", std::string("Object")));
    } catch (const nlohmann::json::exception& e) {
        Log::error(std::string("instantiate: malformed template: ") + e.what());
        return nullptr;
    }
}

GameObject* Templates::instantiate(const nlohmann::json& data, Vec3 position, Vec3 rotation,
                                   GameObject* parent) {
    if (!data.is_object()) {
        Log::error("instantiate: template is not an object");
        return nullptr;
    }
    try {
        Engine::CreationBatch batch(*Engine::current());
        GameObject* go = build(data, parent, data.value("name", std::string("Object")));
        // Replaces the root's own position and rotation from the template, after the parent is
        // set. The scale from the template stays.
        go->transform().setPosition(position);
        go->transform().setEulerAngles(rotation);
        return go;
    } catch (const nlohmann::json::exception& e) {
        Log::error(std::string("instantiate: malformed template: ") + e.what());
        return nullptr;
    }
}

// Builds a single node and leaves its children to the caller, who can so spread a large template
// over several calls.
GameObject* Templates::instantiateNode(const nlohmann::json& data, GameObject* parent,
                                       const std::string& templateName) {
    if (!data.is_object()) {
        Log::error("instantiate: template is not an object");
        return nullptr;
    }
    try {
        Engine::CreationBatch batch(*Engine::current());
        GameObject* go = buildNode(data, parent, templateName);
        // buildNode does not look at "active", so it is applied here.
        if (data.contains("active") && !data["active"].get<bool>())
            go->setActive(false);
        return go;
    } catch (const nlohmann::json::exception& e) {
        Log::error(std::string("instantiate: malformed template: ") + e.what());
        return nullptr;
    }
}

GameObject* Templates::instantiateNode(const CompiledTemplate& compiled, const nlohmann::json& data,
                                       GameObject* parent, const std::string& templateName) {
    // The prepared node is found only if data is a node inside the compiled template's own JSON,
    // as reached through dataOf. Anything else, or a template without a tree, is built from the
    // JSON it was given.
    const auto it = compiled.root ? compiled.nodes.find(&data) : compiled.nodes.end();
    if (it == compiled.nodes.end())
        return instantiateNode(data, parent, templateName);
    try {
        Engine::CreationBatch batch(*Engine::current());
        // Passing false leaves out both children and deactivation, so the state is set below.
        GameObject* go = buildCompiled(*it->second, parent, templateName, false);
        if (it->second->deactivate)
            go->setActive(false);
        return go;
    } catch (const nlohmann::json::exception& e) {
        Log::error(std::string("instantiate: malformed template: ") + e.what());
        return nullptr;
    }
}

// Gives the asset's compiled form, making it on first use, or null if the asset is missing or its
// data is not an object.
std::shared_ptr<const CompiledTemplate> Templates::compiled(const TemplateAsset* asset) {
    if (!asset || !asset->data.is_object())
        return nullptr;
    std::shared_ptr<TemplateShare>& share = asset->share;
    if (!share) {
        share = std::make_shared<TemplateShare>();
        // The share holds its own copy of the JSON, so the compiled pointers do not depend on the
        // asset's data. As long as the share stays, changes to that data do not reach the builds.
        share->data = std::make_shared<const nlohmann::json>(asset->data);
    }
    if (!share->compiled)
        share->compiled = compile(share->data);
    return share->compiled;
}

const nlohmann::json& Templates::dataOf(const CompiledTemplate& compiled) {
    return *compiled.data;
}

GameObject* Templates::instantiate(const TemplateAsset* asset, Vec3 position, Vec3 rotation,
                                   GameObject* parent) {
    if (!asset) {
        Log::error("instantiate: template missing");
        return nullptr;
    }
    if (!asset->data.is_object())
        return instantiate(asset->data, position, rotation, parent);
    std::shared_ptr<TemplateShare>& share = asset->share;
    if (!share) {
        share = std::make_shared<TemplateShare>();
        share->data = std::make_shared<const nlohmann::json>(asset->data);
    }
    if (!share->compiled)
        share->compiled = compile(share->data);
    return instantiateCompiled(*share->compiled, position, rotation, parent);
}

// For a JSON object the result is not null even when a field cannot be read; it then has no tree
// and is built from its JSON.
std::shared_ptr<const CompiledTemplate> Templates::compile(
    std::shared_ptr<const nlohmann::json> data) {
    if (!data || !data->is_object())
        return nullptr;
    auto compiled = std::make_shared<CompiledTemplate>();
    compiled->data = std::move(data);
    try {
        compiled->templateName = compiled->data->value("name", std::string("Object"));
        compiled->root = compileNode(*compiled->data);
        // Runs once the tree is in its final place, because the index stores addresses of its
        // nodes.
        indexNodes(*compiled->root, *compiled->data, compiled->nodes);
    } catch (const nlohmann::json::exception&) {
        // Nothing is logged here: a build from the JSON meets the same error and reports it.
        compiled->root.reset();
    }
    return compiled;
}

GameObject* Templates::instantiateCompiled(const CompiledTemplate& compiled, Vec3 position,
                                           Vec3 rotation, GameObject* parent) {
    if (!compiled.root)
        return instantiate(*compiled.data, position, rotation, parent);
    // Still needed with the node's fields already read, because a component's load reads its own
    // JSON and can throw.
    try {
        Engine::CreationBatch batch(*Engine::current());
        GameObject* go = buildCompiled(*compiled.root, parent, compiled.templateName);
        go->transform().setPosition(position);
        go->transform().setEulerAngles(rotation);
        return go;
    } catch (const nlohmann::json::exception& e) {
        Log::error(std::string("instantiate: malformed template: ") + e.what());
        return nullptr;
    }
}

// Finds the object that a component's key names, first below the near object and then through the
// global search. A missing or non-string value gives null in silence; a path that leads nowhere is
// logged with the owner's name.
GameObject* Templates::findReference(const nlohmann::json& data, const char* key, GameObject* near,
                                     const char* owner) {
    // The key is read here directly and not through Fields, so it is noted by hand; otherwise it
    // would be reported as unread.
    FieldsRecord::noteRead(data, key);
    if (!data.is_object() || !data.contains(key) || !data[key].is_string())
        return nullptr;
    const std::string path = data[key].get<std::string>();
    GameObject* g = near ? near->findChild(path) : nullptr;
    if (!g)
        g = GameObject::find(path);
    if (!g)
        Log::warning(std::string(owner) + ": no object \"" + path + "\" for " + key);
    return g;
}

// Returns the complaints about a template without building it. Malformed JSON adds a line after
// those already found, and data that is not an object gives an empty list.
std::vector<std::string> Templates::unreadFields(const nlohmann::json& data) {
    std::vector<std::string> lines;
    try {
        collectUnread(data, data.is_object() ? data.value("name", std::string("Object")) : "",
                      lines);
    } catch (const nlohmann::json::exception& e) {
        lines.push_back(std::string("malformed template: ") + e.what());
    }
    return lines;
}

// Takes two or more numbers and ignores those past the third. Anything shorter or not an array
// gives the whole fallback, while an element that is not a number throws.
Vec3 Templates::readVec3(const nlohmann::json& v, Vec3 fallback) {
    if (!v.is_array() || v.size() < 2)
        return fallback;
    return {v[0].get<float>(), v[1].get<float>(), v.size() > 2 ? v[2].get<float>() : fallback.z};
}

// Reads a colour from six or eight hex digits, with or without a leading #, or from an array of
// three or four numbers. "#ff8000" gives 1, about 0.502 and 0, with alpha 1. Other forms give the
// fallback.
Color Templates::readColor(const nlohmann::json& v, Color fallback) {
    if (v.is_string()) {
        std::string s = v.get<std::string>();
        if (!s.empty() && s[0] == '#')
            s.erase(0, 1);
        if (s.size() != 6 && s.size() != 8)
            return fallback;
        // Checked before converting, since std::stoul throws an exception that the JSON handlers
        // in this code would not catch.
        if (s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return fallback;
        auto byte = [&](size_t i) {
            return static_cast<float>(std::stoul(s.substr(i, 2), nullptr, 16)) / 255.0f;
        };
        return {byte(0), byte(2), byte(4), s.size() == 8 ? byte(6) : 1.0f};
    }
    // Array values are used as they stand, without the division by 255 that hex digits get.
    if (v.is_array() && v.size() >= 3)
        return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(),
                v.size() > 3 ? v[3].get<float>() : 1.0f};
    return fallback;
}

}  // namespace platform
