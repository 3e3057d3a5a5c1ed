#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace platform {

class Animator;
class GameObject;

// A character made of parts: poses the form's part objects from the poses its animator's
// states name (docs/art.md). It sits on the form beside the Animator; the parts are child
// objects found by path ("Torso/Arm Front"; "*/Torso" is the "Torso" under every child of
// the form). Posing happens only where pictures are drawn (Animator::presenting): elsewhere
// the rig switches itself off when it wakes and the parts keep their rest pose.
class Rig : public Component {
public:
    PLATFORM_COMPONENT(Rig, Component)

    // One key of a part: absolute local values at `t` seconds; a channel it lacks is not keyed.
    struct Key {
        float t = 0;
        bool hasPos = false, hasRot = false, hasScale = false;
        Vec2 pos{};
        float rot = 0;
        Vec2 scale{1, 1};
    };
    struct Track {
        std::string path;
        std::vector<Key> keys;  // by time
    };
    struct Pose {
        float length = 1;  // seconds
        bool loop = true;
        std::vector<Track> tracks;
    };
    // The poses of one pose file, by name.
    struct PoseSet {
        std::string name;
        std::map<std::string, Pose, std::less<>> poses;
        const Pose* find(std::string_view pose) const;
    };

    // Reads a pose file; on a fault (malformed, too large, too deep, a wrong value) logs a line
    // naming `source` and returns nullptr.
    static std::shared_ptr<const PoseSet> parse(std::string_view text, const std::string& source);

    // Where pose files come from: the text of a text asset by name, from the loaded bundles
    // (set by the game); null when there is none.
    using TextSource = std::function<const std::string*(std::string_view name)>;
    static void setTextSource(TextSource source);
    // The pose set of that name, read once per text and shared by every rig that names it.
    static std::shared_ptr<const PoseSet> poseSet(std::string_view name);
    static void clearPoseSets();

    std::string poses;  // the pose file of the form's bundle

    // Binds the parts the poses name (done when the rig wakes where pictures are drawn). The
    // pose set is looked up by `poses` unless one was given.
    void prepare();
    void setPoseSet(std::shared_ptr<const PoseSet> set) { set_ = std::move(set); }
    const PoseSet* poseSetInUse() const { return set_.get(); }
    // Poses the parts from the animator's state now.
    void apply();
    // How many part objects the poses move.
    size_t partCount() const { return parts_.size(); }

    void awake() override;
    void lateUpdate() override;
    // Right after the animators have stepped, before the other after-frame steps.
    int lateUpdateOrder() const override { return kLateOrder; }
    void load(const nlohmann::json& data) override;
    static void registerType();

    static constexpr int kLateOrder = -999;
    static constexpr size_t kMaxBytes = 1u << 20;
    static constexpr int kMaxDepth = 12;
    static constexpr size_t kMaxPoses = 256, kMaxTracks = 512, kMaxKeys = 256;

private:
    struct Value {
        Vec2 pos{};
        float rot = 0;
        Vec2 scale{1, 1};
    };
    struct Part {
        Ref<GameObject> object;
        Value rest;
        float restZ = 0;
    };
    // A pose's tracks bound to part indices.
    struct Bound {
        const Pose* pose = nullptr;
        std::vector<std::pair<const Track*, std::vector<int>>> tracks;
    };

    const Bound* bound(std::string_view pose);
    // Lays `pose` at `seconds` over `values` with weight `w` (only the keyed channels).
    static void layOver(const Bound& b, float seconds, float w, std::vector<Value>& values);

    std::shared_ptr<const PoseSet> set_;
    Ref<Animator> animator_;
    std::vector<Part> parts_;
    std::map<std::string, Bound, std::less<>> bound_;
    std::vector<Value> values_, from_, to_;
    bool prepared_ = false;
};

}  // namespace platform
