#pragma once
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/render/AnimatorController.h"

namespace platform {

class SpriteRenderer;

// Runs an animation controller on its object: parameter values, the current state of each
// layer, transitions and layer weights. It advances after every frame step and routine and
// before the other after-frame steps, so values set in a frame step act in the same frame.
// The highest weighted layer whose state has frames sets the sprite of the object's
// SpriteRenderer (or of the child named by "target").
class Animator : public Component {
public:
    PLATFORM_COMPONENT(Animator, Component)

    float speed = 1;
    bool unscaledTime = false;  // advances while the game is paused (menus)

    void setController(std::shared_ptr<const AnimatorController> controller);
    const AnimatorController* controller() const { return controller_.get(); }

    // Parameters. An unknown name logs a warning once and changes nothing.
    void setTrigger(std::string_view name);
    void resetTrigger(std::string_view name);
    bool isTriggerSet(std::string_view name) const;
    void setBool(std::string_view name, bool value);
    bool getBool(std::string_view name) const;
    void setInteger(std::string_view name, int value);
    int getInteger(std::string_view name) const;
    void setFloat(std::string_view name, float value);
    float getFloat(std::string_view name) const;
    bool hasParameter(std::string_view name) const;
    // The setters for a name the controller may lack: then nothing changes and nothing is
    // logged, as with hasParameter before the setter, but the name is looked up once.
    void setTriggerIfDefined(std::string_view name);
    void resetTriggerIfDefined(std::string_view name);
    void setBoolIfDefined(std::string_view name, bool value);
    void setFloatIfDefined(std::string_view name, float value);

    // Switches at once to a state, in `layer` or (-1) in the first layer that has it.
    void play(std::string_view state, int layer = -1, float normalizedTime = 0);

    // Queries per layer. During a blending transition the source state is still current.
    size_t layerCount() const { return layers_.size(); }
    int layerIndex(std::string_view name) const;
    float layerWeight(int layer) const;
    void setLayerWeight(int layer, float weight);
    const std::string& currentStateName(int layer = 0) const;
    const std::string& currentStateTag(int layer = 0) const;
    bool isInState(std::string_view name, int layer = 0) const;
    bool hasTag(std::string_view tag, int layer = 0) const;
    float normalizedTime(int layer = 0) const;  // state lengths since it began
    bool isInTransition(int layer = 0) const;
    const std::string& nextStateName(int layer = 0) const;
    // What a rig reads per layer: the current state's pose, and while a transition blends,
    // the next state's pose, its normalized time and how far the blend has got (0 to 1).
    const std::string& statePose(int layer) const;
    const std::string& nextStatePose(int layer) const;
    float nextNormalizedTime(int layer) const;
    float transitionProgress(int layer) const;
    // What the layers show now: a sprite name of a frame sequence and a pose name.
    const std::string& currentSprite() const { return sprite_; }
    const std::string& currentPose() const { return pose_; }

    // Advances by `seconds` of animation time (done each frame; tests call it directly).
    void evaluate(float seconds);

    void awake() override;
    void lateUpdate() override;
    int lateUpdateOrder() const override { return kLateOrder; }
    void load(const nlohmann::json& data) override;
    static void registerType();

    static constexpr int kLateOrder = -1000;

    // Whether the picture side of animation runs: rigs pose their parts and states' events
    // call their operations. Only where a window draws, so headless runs, sim and verify do
    // none of it (their frames cost the same and nothing they do depends on it). Tests and
    // tools may force it on or off; `reset` goes back to asking the display.
    static bool presenting();
    static void forcePresenting(bool on);
    static void resetPresenting();

private:
    struct LayerState {
        int state = 0;
        float time = 0;  // seconds in the state
        int next = -1;
        float nextTime = 0;
        float blendTime = 0;
        float blendDuration = 0;
        float weight = 0;
        bool entered = true;  // the state began this step: its events at time 0 are due
    };

    int parameter(std::string_view name, AnimatorController::ParameterType type) const;
    // `index` (the controller's for `name`, -1 when it has none) when its type is `type`;
    // otherwise -1 and a warning, once per name.
    int checked(int index, std::string_view name, AnimatorController::ParameterType type) const;
    // The index of a parameter of the controller, -1 (silently) when there is none.
    int definedIndex(std::string_view name) const;
    bool conditionsHold(const AnimatorController::Transition& t) const;
    void stepLayer(int index, float dt);
    void enter(LayerState& ls, const AnimatorController::Transition& t);
    void applyVisual();
    // Queues the events of `state` whose time lies in (from, to] normalized times.
    void dueEvents(const AnimatorController::State& state, float from, float to, bool entered);
    const LayerState* layer(int index) const;

    std::shared_ptr<const AnimatorController> controller_;
    std::vector<float> values_;
    std::vector<LayerState> layers_;
    std::string targetPath_;
    std::string sprite_;
    std::string pose_;
    mutable std::set<std::string, std::less<>> warned_;
    std::vector<const std::string*> due_;  // event calls of this step, sent after it
    bool collectEvents_ = false;
};

}  // namespace platform
