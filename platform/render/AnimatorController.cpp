/*
 * Turns the JSON form of an animation controller into an immutable, index-based object and keeps a
 * library of such objects by name. Parsing runs in dependency order: parameters first, then per
 * layer its states, its entry and its transitions, because later parts refer to earlier ones by
 * name and are stored as indices. The helpers and the parser throw on bad content, and parse turns
 * the throw into one log line and a null result, so a caller gets a whole controller or none.
 */
#include "platform/render/AnimatorController.h"

#include <map>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/base/Log.h"

namespace platform {
namespace {

using Controller = AnimatorController;

// A function-local static, built on first use, so other static initialisers may already call it.
// The transparent comparator lets find look up a string_view without building a string.
std::map<std::string, std::shared_ptr<const Controller>, std::less<>>& library() {
    static std::map<std::string, std::shared_ptr<const Controller>, std::less<>> l;
    return l;
}

// A content error, caught once at the top with the controller's name.
struct BadController : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Names are matched exactly, so a misspelt type refuses the whole controller instead of falling
// back to float.
Controller::ParameterType readType(const std::string& t) {
    if (t == "float")
        return Controller::ParameterType::Float;
    if (t == "int")
        return Controller::ParameterType::Int;
    if (t == "bool")
        return Controller::ParameterType::Bool;
    if (t == "trigger")
        return Controller::ParameterType::Trigger;
    throw BadController("unknown parameter type \"" + t + "\"");
}

Controller::ConditionMode readMode(const std::string& m) {
    static const std::map<std::string, Controller::ConditionMode> modes = {
        {"if", Controller::ConditionMode::If},
        {"ifNot", Controller::ConditionMode::IfNot},
        {"greater", Controller::ConditionMode::Greater},
        {"less", Controller::ConditionMode::Less},
        {"equals", Controller::ConditionMode::Equals},
        {"notEqual", Controller::ConditionMode::NotEqual}};
    auto it = modes.find(m);
    if (it == modes.end())
        throw BadController("unknown condition mode \"" + m + "\"");
    return it->second;
}

// Says which tests make sense for a type: triggers can only be tested as set, floats only by
// order, ints by order or equality. A type without a case here ends at the final false, so every
// condition on it would be refused.
bool modeFits(Controller::ParameterType t, Controller::ConditionMode m) {
    using T = Controller::ParameterType;
    using M = Controller::ConditionMode;
    switch (t) {
        case T::Trigger:
            return m == M::If;
        case T::Bool:
            return m == M::If || m == M::IfNot;
        case T::Float:
            return m == M::Greater || m == M::Less;
        case T::Int:
            return m != M::If && m != M::IfNot;
    }
    return false;
}

}  // namespace

std::shared_ptr<const AnimatorController> AnimatorController::parse(const nlohmann::json& data) {
    auto c = std::make_shared<AnimatorController>();
    // Read before anything else can fail, so that the errors logged below can carry the name.
    c->name_ = data.is_object() ? data.value("name", std::string()) : std::string();
    try {
        if (!data.is_object())
            throw BadController("not an object");
        for (const auto& p : data.value("parameters", nlohmann::json::array())) {
            Parameter param;
            param.name = p.at("name").get<std::string>();
            param.type = readType(p.value("type", std::string("float")));
            // Values are kept as floats whatever the type, so a JSON true becomes 1 and false
            // becomes 0.
            if (auto d = p.find("default"); d != p.end())
                param.defaultValue =
                    d->is_boolean() ? (d->get<bool>() ? 1.0f : 0.0f) : d->get<float>();
            // Checked before the push, while the list holds only the earlier parameters;
            // afterwards the parameter would find itself.
            if (c->parameterIndex(param.name) >= 0)
                throw BadController("parameter \"" + param.name + "\" defined twice");
            c->parameters_.push_back(std::move(param));
        }
        // Layers are required: at() throws when the key is missing, whereas the optional lists
        // fall back to an empty array.
        for (const auto& l : data.at("layers")) {
            Layer layer;
            layer.name = l.value("name", std::string("Layer ") + std::to_string(c->layers_.size()));
            // Without a weight only the first layer counts fully; later ones start at 0 until
            // something raises them.
            layer.weight = l.value("weight", c->layers_.empty() ? 1.0f : 0.0f);
            for (const auto& s : l.at("states")) {
                State st;
                st.name = s.at("name").get<std::string>();
                st.tag = s.value("tag", std::string());
                st.frames = s.value("frames", std::vector<std::string>());
                st.fps = s.value("fps", st.fps);
                st.pose = s.value("pose", std::string());
                st.loop = s.value("loop", st.loop);
                st.speed = s.value("speed", st.speed);
                // Two frames at 12 fps give 2 / 12, about 0.17 seconds. A state without frames
                // keeps the default of 1 second.
                if (!st.frames.empty() && st.fps > 0)
                    st.length = static_cast<float>(st.frames.size()) / st.fps;
                // An explicit length overrides the one worked out from the frames, so this has to
                // come after it.
                st.length = s.value("length", st.length);
                // Written as a negated comparison so that NaN is refused together with zero and
                // negative lengths.
                if (!(st.length > 0))
                    throw BadController("state \"" + st.name + "\" has no length");
                for (const auto& e : s.value("events", nlohmann::json::array())) {
                    Event ev;
                    ev.time = e.value("time", 0.0f);
                    ev.call = e.at("call").get<std::string>();
                    // The range is inclusive at both ends, and the negated form refuses NaN as
                    // well.
                    if (!(ev.time >= 0 && ev.time <= 1) || ev.call.empty())
                        throw BadController("state \"" + st.name +
                                            "\" has an event without a call or outside 0-1");
                    // Tested before the push, so exactly kMaxEvents events are accepted and the
                    // next one refuses the controller.
                    if (st.events.size() == kMaxEvents)
                        throw BadController("state \"" + st.name + "\" has too many events");
                    st.events.push_back(std::move(ev));
                }
                layer.states.push_back(std::move(st));
            }
            if (layer.states.empty())
                throw BadController("layer \"" + layer.name + "\" has no states");
            // Resolves a state name within this layer, the first match winning, and throws when
            // there is none. It is usable only once the layer's states are all read, which is why
            // transitions may name states in any order.
            auto stateOf = [&](const std::string& n) {
                for (size_t i = 0; i < layer.states.size(); ++i)
                    if (layer.states[i].name == n)
                        return static_cast<int>(i);
                throw BadController("layer \"" + layer.name + "\" has no state \"" + n + "\"");
            };
            // Without an entry the layer begins in its first listed state; the check above
            // guarantees there is one.
            layer.entry = l.contains("entry") ? stateOf(l["entry"].get<std::string>()) : 0;
            for (const auto& t : l.value("transitions", nlohmann::json::array())) {
                Transition tr;
                const std::string from = t.at("from").get<std::string>();
                // "Any" is a reserved word here: it is tested before the state names, so it means
                // every state of the layer as source.
                tr.from = from == "Any" ? kAnyState : stateOf(from);
                tr.to = stateOf(t.at("to").get<std::string>());
                // Presence of the key is what sets the flag, so an explicit exitTime of 0 still
                // counts as an exit time.
                if (t.contains("exitTime")) {
                    tr.hasExitTime = true;
                    tr.exitTime = t["exitTime"].get<float>();
                }
                tr.duration = t.value("duration", 0.0f);
                for (const auto& cd : t.value("conditions", nlohmann::json::array())) {
                    Condition cond;
                    const std::string pname = cd.at("parameter").get<std::string>();
                    cond.parameter = c->parameterIndex(pname);
                    if (cond.parameter < 0)
                        throw BadController("condition on unknown parameter \"" + pname + "\"");
                    const ParameterType type = c->parameters_[cond.parameter].type;
                    const bool numeric = type == ParameterType::Float || type == ParameterType::Int;
                    // A missing mode means equals for numbers and if for bools and triggers. Since
                    // modeFits refuses equals on a float, a float condition has to name greater or
                    // less.
                    cond.mode = readMode(cd.value("mode", std::string(numeric ? "equals" : "if")));
                    cond.value = cd.value("value", 0.0f);
                    if (!modeFits(type, cond.mode))
                        throw BadController("condition mode does not fit parameter \"" + pname +
                                            "\"");
                    tr.conditions.push_back(cond);
                }
                // Such a transition would have nothing to decide when it is taken, so it is
                // refused.
                if (tr.conditions.empty() && !tr.hasExitTime)
                    throw BadController("a transition to \"" + layer.states[tr.to].name +
                                        "\" has neither conditions nor an exit time");
                layer.transitions.push_back(std::move(tr));
            }
            // One list per state, empty ones included, so a state index can be used here without a
            // check. Transitions Run to Jump, Jump to Run and Any to Jump, with Run as 0 and Jump
            // as 1, give fromState {0}, {1} and fromAny {2}.
            layer.fromState.resize(layer.states.size());
            for (size_t i = 0; i < layer.transitions.size(); ++i) {
                const int from = layer.transitions[i].from;
                (from == kAnyState ? layer.fromAny : layer.fromState[from])
                    .push_back(static_cast<int>(i));
            }
            c->layers_.push_back(std::move(layer));
        }
        if (c->layers_.empty())
            throw BadController("no layers");
    } catch (const BadController& e) {
        // The partly built controller is dropped on this return; nothing was shared yet.
        Log::error("animation controller \"" + c->name_ + "\": " + e.what());
        return nullptr;
    } catch (const nlohmann::json::exception& e) {
        Log::error("animation controller \"" + c->name_ + "\": malformed: " + e.what());
        return nullptr;
    }
    return c;
}

void AnimatorController::add(const std::string& name, std::shared_ptr<const AnimatorController> c) {
    // Null, which is what parse returns on failure, is not stored, so an earlier entry of that
    // name stays in place.
    if (!c) {
        Log::warning("animation controller library: nothing to add as \"" + name + "\"");
        return;
    }
    // Replaces an entry of the same name. Holders of the old controller keep it alive through
    // their own pointer.
    library()[name] = std::move(c);
}

std::shared_ptr<const AnimatorController> AnimatorController::find(std::string_view name) {
    auto it = library().find(name);
    return it == library().end() ? nullptr : it->second;
}

// Drops only the library's references; a controller still held elsewhere lives on.
void AnimatorController::clearLibrary() {
    library().clear();
}

// A linear search. The index follows the listed order and never changes after parsing, so it may
// be kept for as long as the controller is.
int AnimatorController::parameterIndex(std::string_view name) const {
    for (size_t i = 0; i < parameters_.size(); ++i)
        if (parameters_[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// A layer out of range gives -1, just like an unknown name, so callers need not check the layer
// first.
int AnimatorController::stateIndex(int layer, std::string_view name) const {
    if (layer < 0 || layer >= static_cast<int>(layers_.size()))
        return -1;
    const auto& states = layers_[layer].states;
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name)
            return static_cast<int>(i);
    return -1;
}

}  // namespace platform
