#include "platform/core/Template.h"

#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"

namespace platform {
namespace {

struct Registered {
    ComponentRegistry::Factory factory;
    const void* type = nullptr;
};

std::map<std::string, Registered>& factories() {
    static std::map<std::string, Registered> f;
    return f;
}

// The line for a key a component's reader left alone. Only components that read through
// `Fields` are judged: a reader of its own does not say what it read.
std::vector<std::string> unreadLines(const std::string& templateName, const std::string& type,
                                     const FieldsRecord& record) {
    std::vector<std::string> lines;
    if (!record.used())
        return lines;
    for (const std::string& key : record.unread())
        lines.push_back("template " + templateName + ": " + type + " does not read \"" + key +
                        "\"");
    return lines;
}

void reportUnread(const std::string& templateName, const std::string& type,
                  const FieldsRecord& record) {
    for (const std::string& line : unreadLines(templateName, type, record))
        Log::warning(line);
}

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
    GameObject* go = GameObject::create(t.value("name", std::string("Object")), parent);
    if (t.contains("tag"))
        go->setTag(t["tag"].get<std::string>());
    if (t.contains("layer"))
        go->setLayer(t["layer"].get<int>());
    // Read in place: a copy of each array would cost every object made a few allocations.
    static const nlohmann::json kNone;
    auto field = [&t](const char* key) -> const nlohmann::json& {
        const auto it = t.find(key);
        return it == t.end() ? kNone : *it;
    };
    Transform& tr = go->transform();
    tr.setLocalPosition(Templates::readVec3(field("position"), {}));
    tr.setLocalEulerAngles(Templates::readVec3(field("rotation"), {}));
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
                FieldsRecord record(cd);
                c->load(cd);
                reportUnread(templateName, type, record);
            }
            go->addComponent(std::move(c));
        }
    }
    return go;
}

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

bool ComponentRegistry::add(const std::string& typeName, Factory factory, const void* type) {
    auto [it, added] = factories().try_emplace(typeName, Registered{std::move(factory), type});
    if (added)
        return true;
    if (type && it->second.type == type)
        return true;
    Log::error("component type \"" + typeName +
               "\" is already registered for another class; the new one is refused");
    return false;
}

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
        go->transform().setPosition(position);
        go->transform().setEulerAngles(rotation);
        return go;
    } catch (const nlohmann::json::exception& e) {
        Log::error(std::string("instantiate: malformed template: ") + e.what());
        return nullptr;
    }
}

GameObject* Templates::instantiateNode(const nlohmann::json& data, GameObject* parent,
                                       const std::string& templateName) {
    if (!data.is_object()) {
        Log::error("instantiate: template is not an object");
        return nullptr;
    }
    try {
        Engine::CreationBatch batch(*Engine::current());
        GameObject* go = buildNode(data, parent, templateName);
        if (data.contains("active") && !data["active"].get<bool>())
            go->setActive(false);
        return go;
    } catch (const nlohmann::json::exception& e) {
        Log::error(std::string("instantiate: malformed template: ") + e.what());
        return nullptr;
    }
}

GameObject* Templates::instantiate(const TemplateAsset* asset, Vec3 position, Vec3 rotation,
                                   GameObject* parent) {
    if (!asset) {
        Log::error("instantiate: template missing");
        return nullptr;
    }
    return instantiate(asset->data, position, rotation, parent);
}

GameObject* Templates::findReference(const nlohmann::json& data, const char* key, GameObject* near,
                                     const char* owner) {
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

Vec3 Templates::readVec3(const nlohmann::json& v, Vec3 fallback) {
    if (!v.is_array() || v.size() < 2)
        return fallback;
    return {v[0].get<float>(), v[1].get<float>(), v.size() > 2 ? v[2].get<float>() : fallback.z};
}

Color Templates::readColor(const nlohmann::json& v, Color fallback) {
    if (v.is_string()) {
        std::string s = v.get<std::string>();
        if (!s.empty() && s[0] == '#')
            s.erase(0, 1);
        if (s.size() != 6 && s.size() != 8)
            return fallback;
        if (s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return fallback;
        auto byte = [&](size_t i) {
            return static_cast<float>(std::stoul(s.substr(i, 2), nullptr, 16)) / 255.0f;
        };
        return {byte(0), byte(2), byte(4), s.size() == 8 ? byte(6) : 1.0f};
    }
    if (v.is_array() && v.size() >= 3)
        return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(),
                v.size() > 3 ? v[3].get<float>() : 1.0f};
    return fallback;
}

}  // namespace platform
