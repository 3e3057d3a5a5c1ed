#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace platform {

// An animation controller as content defines it: parameters, layers of states (names, tags,
// the frames or pose each shows), transitions with conditions and exit times, and each
// layer's entry state. Shared, read-only, by every Animator that uses it.
//
// Content form:
//   { "name": "Runner",
//     "parameters": [ { "name": "Jump", "type": "trigger" },
//                     { "name": "Land", "type": "bool", "default": true },
//                     { "name": "VelocityV", "type": "float" }, { "name": "Lives", "type": "int" }
//                     ],
//     "layers": [ { "name": "Base", "weight": 1, "entry": "Run",
//                   "states": [ { "name": "Run", "tag": "Ground", "frames": ["run_0", "run_1"],
//                                 "fps": 12, "loop": true },
//                               { "name": "Jump", "pose": "jump", "length": 0.5, "loop": false,
//                                 "events": [ { "time": 0.9, "call": "PlayLandParticle" } ] } ],
//                   "transitions": [
//                     { "from": "Run", "to": "Jump", "conditions": [ { "parameter": "Jump" } ] },
//                     { "from": "Jump", "to": "Run", "exitTime": 1 },
//                     { "from": "Any", "to": "Jump",
//                       "conditions": [ { "parameter": "VelocityV", "mode": "greater", "value": 3 }
//                       ] } ] } ] }
// Condition modes: "if" (trigger set, bool true), "ifNot", "greater", "less", "equals", "notEqual".
class AnimatorController {
public:
    enum class ParameterType { Float, Int, Bool, Trigger };
    enum class ConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

    struct Parameter {
        std::string name;
        ParameterType type = ParameterType::Float;
        float defaultValue = 0;  // bools and triggers: 0 or 1
    };
    struct Condition {
        int parameter = 0;
        ConditionMode mode = ConditionMode::If;
        float value = 0;
    };
    struct Transition {
        int from = kAnyState;
        int to = 0;
        std::vector<Condition> conditions;
        bool hasExitTime = false;
        float exitTime = 1;  // in state lengths
        float duration = 0;  // seconds of blending, during which the source stays current
    };
    // An operation called by name on the animator's object when the state's normalized time
    // passes `time` (0 to 1; once per cycle of a looping state).
    struct Event {
        float time = 0;
        std::string call;
    };
    struct State {
        std::string name;
        std::string tag;
        std::vector<std::string> frames;  // sprite names shown in turn
        float fps = 12;
        std::string pose;  // a named pose of the object's renderers, when not a frame sequence
        float length = 1;  // seconds; frames / fps for a frame sequence
        bool loop = true;
        float speed = 1;
        std::vector<Event> events;  // in the order listed
    };
    struct Layer {
        std::string name;
        float weight = 1;
        int entry = 0;
        std::vector<State> states;
        std::vector<Transition> transitions;
        // Indices into transitions in their listed order: those from any state, and for each
        // state those from it (so a frame does not walk the whole list twice).
        std::vector<int> fromAny;
        std::vector<std::vector<int>> fromState;
    };

    static constexpr int kAnyState = -1;
    static constexpr size_t kMaxEvents = 64;  // per state

    // Reads a controller; on malformed data logs what is wrong and returns nullptr.
    static std::shared_ptr<const AnimatorController> parse(const nlohmann::json& data);

    // Controllers by name, for templates that name theirs ("controller": "Runner").
    static void add(const std::string& name, std::shared_ptr<const AnimatorController> c);
    static std::shared_ptr<const AnimatorController> find(std::string_view name);
    static void clearLibrary();

    const std::string& name() const { return name_; }
    const std::vector<Parameter>& parameters() const { return parameters_; }
    const std::vector<Layer>& layers() const { return layers_; }
    int parameterIndex(std::string_view name) const;
    int stateIndex(int layer, std::string_view name) const;

private:
    std::string name_;
    std::vector<Parameter> parameters_;
    std::vector<Layer> layers_;
};

}  // namespace platform
