/*
 * Poses the child objects of a rig from keyframed JSON, following the states of an Animator. A
 * pose file is parsed once into a shared, read-only set; each rig then binds the poses it needs to
 * its own objects and remembers their rest values. Every late update starts from rest, lays the
 * animator's layers over it in order, blending both sides of a transition, and writes the result
 * to the transforms. Bound poses point into the set, so the set must outlive them.
 */
#include "platform/render/Rig.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/base/JsonRead.h"
#include "platform/base/Log.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/Template.h"
#include "platform/render/Animator.h"

namespace platform {
namespace {

// Thrown by the reading helpers and caught in parse, which turns it into one logged error for the
// whole file.
struct BadPoses : std::runtime_error {
    using std::runtime_error::runtime_error;
};

Rig::TextSource& textSource() {
    static Rig::TextSource s;
    return s;
}

// The text is kept to notice a changed file. A null set records a file that was missing or could
// not be parsed.
struct CachedSet {
    std::string text;
    std::shared_ptr<const Rig::PoseSet> set;
};

std::map<std::string, CachedSet, std::less<>>& cache() {
    static std::map<std::string, CachedSet, std::less<>> c;
    return c;
}

float number(const nlohmann::json& v, const std::string& what) {
    if (!v.is_number())
        throw BadPoses(what + " is not a number");
    const float f = v.get<float>();
    // Checked after narrowing to float, because a number that fits a double can be too large for a
    // float.
    if (!std::isfinite(f))
        throw BadPoses(what + " is not finite");
    return f;
}

// A single number fills both axes, so a scale of 2 means {2, 2}. Elements after the second are
// ignored.
Vec2 pair(const nlohmann::json& v, const std::string& what) {
    if (v.is_number()) {
        const float f = number(v, what);
        return {f, f};
    }
    if (!v.is_array() || v.size() < 2)
        throw BadPoses(what + " is not [x, y]");
    return {number(v[0], what), number(v[1], what)};
}

// The has flags record which channels a key holds, so a key with only "rot" leaves position and
// scale to the other keys.
Rig::Key readKey(const nlohmann::json& k, const std::string& where) {
    if (!k.is_object())
        throw BadPoses(where + ": a key is not an object");
    Rig::Key key;
    if (auto t = k.find("t"); t != k.end())
        key.t = number(*t, where + " t");
    if (auto p = k.find("pos"); p != k.end()) {
        key.hasPos = true;
        key.pos = pair(*p, where + " pos");
    }
    if (auto r = k.find("rot"); r != k.end()) {
        key.hasRot = true;
        key.rot = number(*r, where + " rot");
    }
    if (auto s = k.find("scale"); s != k.end()) {
        key.hasScale = true;
        key.scale = pair(*s, where + " scale");
    }
    return key;
}

// A channel's value at `t` from the keys that hold it: held before the first and after the
// last, linear between. False when no key holds it.
template <class Has, class Get, class T>
bool sample(const std::vector<Rig::Key>& keys, float t, Has has, Get get, T& out) {
    const Rig::Key* before = nullptr;
    for (const Rig::Key& k : keys) {
        if (!has(k))
            continue;
        // The keys must be sorted by time: the first one at or after `t` ends the search, and
        // `before` is then the nearest earlier key with this channel.
        if (k.t >= t) {
            if (!before || k.t <= before->t) {
                out = get(k);
            } else {
                // Keys of 10 at 0.2 and 30 at 0.6, sampled at 0.3, give f = 0.1 / 0.4 = 0.25 and
                // the value 15. The earlier key lies strictly before `t`, so the divisor is not
                // zero.
                const float f = (t - before->t) / (k.t - before->t);
                out = get(*before) + (get(k) - get(*before)) * f;
            }
            return true;
        }
        before = &k;
    }
    if (!before)
        return false;
    out = get(*before);
    return true;
}

}  // namespace

const Rig::Pose* Rig::PoseSet::find(std::string_view pose) const {
    auto it = poses.find(pose);
    return it == poses.end() ? nullptr : &it->second;
}

// All or nothing: one malformed pose, track or key rejects the whole file and returns null, so no
// half-read set reaches a rig.
std::shared_ptr<const Rig::PoseSet> Rig::parse(std::string_view text, const std::string& source) {
    std::string error;
    const nlohmann::json data = parseJson(text, JsonLimits{kMaxBytes, kMaxDepth}, &error);
    if (data.is_discarded()) {
        Log::error("pose file \"" + source + "\": " + error + "; the parts keep their rest pose");
        return nullptr;
    }
    auto set = std::make_shared<PoseSet>();
    set->name = source;
    try {
        if (!data.is_object())
            throw BadPoses("not an object");
        set->name = data.value("name", source);
        const auto poses = data.find("poses");
        if (poses == data.end() || !poses->is_object())
            throw BadPoses("no \"poses\" object");
        if (poses->size() > kMaxPoses)
            throw BadPoses("more than " + std::to_string(kMaxPoses) + " poses");
        for (const auto& [name, p] : poses->items()) {
            if (!p.is_object())
                throw BadPoses("pose \"" + name + "\" is not an object");
            Pose pose;
            if (auto l = p.find("length"); l != p.end())
                pose.length = number(*l, "pose \"" + name + "\" length");
            // The length is later the divisor that wraps looping time, so zero and negative values
            // are refused.
            if (!(pose.length > 0))
                throw BadPoses("pose \"" + name + "\" has no length");
            if (auto l = p.find("loop"); l != p.end() && l->is_boolean())
                pose.loop = l->get<bool>();
            if (auto parts = p.find("parts"); parts != p.end()) {
                if (!parts->is_object())
                    throw BadPoses("pose \"" + name + "\": \"parts\" is not an object");
                if (parts->size() > kMaxTracks)
                    throw BadPoses("pose \"" + name + "\" has too many parts");
                for (const auto& [path, keys] : parts->items()) {
                    const std::string where = "pose \"" + name + "\" part \"" + path + "\"";
                    if (!keys.is_array() || keys.size() > kMaxKeys)
                        throw BadPoses(where + ": the keys are not a list of at most " +
                                       std::to_string(kMaxKeys));
                    Track track;
                    track.path = path;
                    for (const auto& k : keys)
                        track.keys.push_back(readKey(k, where));
                    // Stable, so keys with equal times keep their file order. Two keys at 0.5 make
                    // a jump: sampling at 0.5 gives the first, and later times start from the
                    // second.
                    std::stable_sort(track.keys.begin(), track.keys.end(),
                                     [](const Key& a, const Key& b) { return a.t < b.t; });
                    pose.tracks.push_back(std::move(track));
                }
            }
            set->poses.emplace(name, std::move(pose));
        }
    } catch (const BadPoses& e) {
        Log::error("pose file \"" + source + "\": " + e.what() +
                   "; the parts keep their rest pose");
        return nullptr;
    }
    return set;
}

void Rig::setTextSource(TextSource source) {
    textSource() = std::move(source);
}

// Asks for the text on each call and parses again only when it differs from the cached copy. If
// the source no longer has the text, a set cached earlier is still returned.
std::shared_ptr<const Rig::PoseSet> Rig::poseSet(std::string_view name) {
    const std::string* text = textSource() ? textSource()(name) : nullptr;
    auto it = cache().find(name);
    if (!text) {
        if (it == cache().end()) {
            Log::warning("no pose file \"" + std::string(name) +
                         "\" in the loaded bundles; the parts keep their rest pose");
            // The empty entry keeps the warning from repeating until the cache is cleared or the
            // file appears.
            cache()[std::string(name)] = {};
        }
        return it == cache().end() ? nullptr : it->second.set;
    }
    if (it != cache().end() && it->second.text == *text)
        return it->second.set;
    // Stored even when parsing failed, so the same bad text is not parsed and logged again for
    // each rig.
    CachedSet entry{*text, parse(*text, std::string(name))};
    auto set = entry.set;
    cache()[std::string(name)] = std::move(entry);
    return set;
}

// Rigs share ownership of their set, so those already prepared keep working with the old one.
void Rig::clearPoseSets() {
    cache().clear();
}

// Finds the animator on the object itself first, then among its parents, and looks up the pose set
// unless one is already held. The flag is raised before the early return, so apply does not retry
// each frame for a rig without an object.
void Rig::prepare() {
    prepared_ = true;
    parts_.clear();
    bound_.clear();
    GameObject* self = gameObject();
    if (!self)
        return;
    Animator* a = self->getComponent<Animator>();
    if (!a)
        a = self->getComponentInParent<Animator>();
    animator_ = a;
    if (!set_ && !poses.empty())
        set_ = poseSet(poses);
}

// Binds a pose on first request and remembers the result. An unknown pose is remembered with a
// null pointer, so its warning comes once and later calls return nullptr.
const Rig::Bound* Rig::bound(std::string_view name) {
    if (name.empty() || !set_)
        return nullptr;
    if (auto it = bound_.find(name); it != bound_.end())
        return it->second.pose ? &it->second : nullptr;
    Bound& b = bound_[std::string(name)];
    b.pose = set_->find(name);
    if (!b.pose) {
        Log::warning("pose file \"" + set_->name + "\" has no pose \"" + std::string(name) + "\"");
        return nullptr;
    }
    GameObject* self = gameObject();
    // Gives each object one index shared by all poses, so that layers blend into the same value.
    // The rest values are taken when the object is first bound, before this rig has moved it; a
    // new part goes into both lists because apply uses one index for both.
    auto partIndex = [this](GameObject* o) {
        for (size_t i = 0; i < parts_.size(); ++i)
            if (parts_[i].object.get() == o)
                return static_cast<int>(i);
        Part p;
        p.object = o;
        const Transform& t = o->transform();
        p.rest = {
            t.localPosition().xy(), t.localEulerAngles().z, {t.localScale().x, t.localScale().y}};
        p.restZ = t.localPosition().z;
        parts_.push_back(p);
        values_.push_back(p.rest);
        return static_cast<int>(parts_.size()) - 1;
    };
    for (const Track& track : b.pose->tracks) {
        std::vector<int> found;
        if (track.path.rfind("*/", 0) == 0) {
            const std::string rest = track.path.substr(2);
            for (size_t i = 0; self && i < self->childCount(); ++i)
                if (GameObject* o = self->child(i)->findChild(rest))
                    found.push_back(partIndex(o));
        } else if (GameObject* o = self ? self->findChild(track.path) : nullptr) {
            found.push_back(partIndex(o));
        }
        if (found.empty()) {
            static std::set<std::string> told;
            // Shared by all rigs, so many copies of one object report a missing part only once.
            if (told.insert(set_->name + "|" + track.path).second)
                Log::warning("pose file \"" + set_->name + "\": no part \"" + track.path +
                             "\" under " + (self ? self->name() : std::string("?")));
            continue;
        }
        b.tracks.emplace_back(&track, std::move(found));
    }
    return &b;
}

// Blends one pose into `values` with weight w; 1 replaces the value outright. Channels without
// keys, and parts the pose does not name, keep what was there.
void Rig::layOver(const Bound& b, float seconds, float w, std::vector<Value>& values) {
    const Pose& pose = *b.pose;
    float t = seconds;
    if (pose.loop) {
        // With length 2, 5.5 seconds wraps to 1.5. fmod keeps the sign, so -0.5 stays negative and
        // needs the length added, which also gives 1.5. A pose that does not loop would hold its
        // end at 2.
        t = std::fmod(t, pose.length);
        if (t < 0)
            t += pose.length;
    } else {
        t = clamp(t, 0, pose.length);
    }
    for (const auto& [track, indices] : b.tracks) {
        const auto& keys = track->keys;
        Vec2 pos{}, scale{1, 1};
        float rot = 0;
        const bool p = sample(
            keys, t, [](const Key& k) { return k.hasPos; }, [](const Key& k) { return k.pos; },
            pos);
        const bool r = sample(
            keys, t, [](const Key& k) { return k.hasRot; }, [](const Key& k) { return k.rot; },
            rot);
        const bool s = sample(
            keys, t, [](const Key& k) { return k.hasScale; }, [](const Key& k) { return k.scale; },
            scale);
        for (int i : indices) {
            Value& v = values[i];
            if (p)
                v.pos = v.pos + (pos - v.pos) * w;
            if (r)
                v.rot += (rot - v.rot) * w;
            if (s)
                v.scale = v.scale + (scale - v.scale) * w;
        }
    }
}

void Rig::apply() {
    if (!prepared_)
        prepare();
    Animator* a = animator_.get();
    if (!a || !set_)
        return;
    // Bind every pose the layers show first: binding may add parts.
    const int layers = static_cast<int>(a->layerCount());
    for (int i = 0; i < layers; ++i) {
        bound(a->statePose(i));
        bound(a->nextStatePose(i));
    }
    // Starting from rest each frame keeps weighted layers from piling up on the last result, and
    // returns parts that no layer poses any more.
    for (size_t i = 0; i < parts_.size(); ++i)
        values_[i] = parts_[i].rest;
    for (int i = 0; i < layers; ++i) {
        // The first layer counts in full, whatever weight the animator reports for it.
        const float w = i == 0 ? 1.0f : a->layerWeight(i);
        if (w <= 0)
            continue;
        const Bound* from = bound(a->statePose(i));
        // Normalized time counts pose lengths: 1.25 in a pose of length 2 is 2.5 seconds, which
        // layOver then wraps or clamps.
        const float fromTime = a->normalizedTime(i) * (from ? from->pose->length : 0);
        if (!a->isInTransition(i)) {
            if (from)
                layOver(*from, fromTime, w, values_);
            continue;
        }
        const Bound* to = bound(a->nextStatePose(i));
        if (!from && !to)
            continue;
        // A side without a pose shows what lies below it (the rest pose on the first layer).
        from_ = values_;
        to_ = values_;
        // Both sides are laid at full weight; the layer's weight is applied once, after the
        // crossfade.
        if (from)
            layOver(*from, fromTime, 1, from_);
        if (to)
            layOver(*to, a->nextNormalizedTime(i) * to->pose->length, 1, to_);
        const float p = a->transitionProgress(i);
        // For a value of 0 below, 10 on the old side and 30 on the new, progress 0.25 gives 15,
        // and a layer weight of 0.5 then leaves 7.5.
        for (size_t k = 0; k < values_.size(); ++k) {
            const Vec2 pos = from_[k].pos + (to_[k].pos - from_[k].pos) * p;
            const float rot = from_[k].rot + (to_[k].rot - from_[k].rot) * p;
            const Vec2 scale = from_[k].scale + (to_[k].scale - from_[k].scale) * p;
            Value& v = values_[k];
            v.pos = v.pos + (pos - v.pos) * w;
            v.rot += (rot - v.rot) * w;
            v.scale = v.scale + (scale - v.scale) * w;
        }
    }
    for (size_t i = 0; i < parts_.size(); ++i) {
        GameObject* o = parts_[i].object.get();
        if (!o || !o->activeInHierarchy())
            continue;  // a hidden look is posed when it is shown again
        Transform& t = o->transform();
        const Value& v = values_[i];
        // Poses move parts only in x and y; the rest z is written back because depth orders the
        // drawing.
        const Vec3 pos{v.pos.x, v.pos.y, parts_[i].restZ};
        if (!(t.localPosition() == pos))
            t.setLocalPosition(pos);
        // Only the z angle is replaced, so any x and y rotation stays. Like the position and
        // scale, it is set only when it differs.
        Vec3 e = t.localEulerAngles();
        if (e.z != v.rot) {
            e.z = v.rot;
            t.setLocalEulerAngles(e);
        }
        Vec3 s = t.localScale();
        if (s.x != v.scale.x || s.y != v.scale.y) {
            s.x = v.scale.x;
            s.y = v.scale.y;
            t.setLocalScale(s);
        }
    }
}

void Rig::awake() {
    // A rig enabled later is still prepared, by the first apply.
    if (!Animator::presenting()) {
        setEnabled(false);  // nothing is drawn: the parts stay at rest and cost nothing
        return;
    }
    prepare();
}

void Rig::lateUpdate() {
    apply();
}

void Rig::load(const nlohmann::json& data) {
    Component::load(data);
    Fields f(data);
    // Only the name is stored here; the file itself is looked up in prepare.
    f.get("poses", poses);
}

void Rig::registerType() {
    ComponentRegistry::add<Rig>("Rig");
}

}  // namespace platform
