/*
 * Dresses a character model in skins and hats. Paths from the template wait as raw JSON until bind
 * turns them into references, once, on waking or at the first SetIndex. SetIndex is the centre: it
 * removes the old hat, switches the skins' renderers, puts sprites on the parts, then hangs the
 * new hat on the head, possibly some frames later, and sets the blend shape to suit. PlayPose and
 * the queries for the active skin go by the name it left in activeSkin, so it should run before
 * them.
 */
#include "player/Body.h"

#include <algorithm>

#include "boot/AssetBundle_Manager.h"
#include "economy/StoreManager.h"
#include "platform/base/JsonRead.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/core/Fields.h"
#include "platform/core/Template.h"
#include "platform/io/Bundle.h"
#include "platform/render/BlendShapes.h"
#include "platform/render/DisplayList.h"

namespace tobrin {

using namespace platform;

namespace {

// How much of its height the hair loses at full weight, pressed down from the top.
constexpr float kHairPress = 0.15f;

std::string lastElement(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool spriteExists(const std::string& name) {
    return DisplayList::resolveSprite(name) != nullptr;
}

void setRendererOn(Renderer* r, bool on) {
    if (r)
        r->setEnabled(on);
}

// The skin's own renderer and its direct children's renderers.
void skinRendState(Renderer* r, bool on) {
    if (!r)
        return;
    setRendererOn(r, on);
    GameObject* o = r->gameObject();
    for (size_t i = 0; o && i < o->childCount(); ++i)
        setRendererOn(o->child(i)->getComponent<Renderer>(), on);
}

// A hat's placement, for every skin or for one.
template <class Placement>
void readPlacement(Fields& f, Placement& p) {
    f.getVec3("localPosition", p.localPosition);
    f.getVec3("localRotation", p.localRotation);
    f.getVec3("localScale", p.localScale);
    f.get("blendShape", p.blendShape);
}

}  // namespace

// Entries that are not objects are passed over, and neither the list of hats nor a hat's list of
// variations grows beyond kMaxHats. If the top level is not an object the result is empty, which
// SetIndex takes as not loaded yet.
HatInfo Body::ReadHatInfo(const nlohmann::json& info) {
    HatInfo out;
    if (!info.is_object()) {
        Log::error("Body: the hat placements are not an object");
        return out;
    }
    Fields f(info);
    f.get("blockedHatsSkins", out.blockedHatsSkins);
    const nlohmann::json& list = f.raw("hatCoordinates");
    if (!list.is_array())
        return out;
    for (const auto& e : list) {
        if (!e.is_object() || out.hatCoordinates.size() == kMaxHats)
            continue;
        Fields h(e);
        HatCoordinates c;
        h.get("hatName", c.hatName);
        readPlacement(h, c);
        if (const nlohmann::json& vars = h.raw("specificVariations"); vars.is_array())
            for (const auto& v : vars) {
                if (!v.is_object() || c.specificVariations.size() == kMaxHats)
                    continue;
                Fields s(v);
                SpecificSkinVariation sv;
                s.get("skinName", sv.skinName);
                readPlacement(s, sv);
                c.specificVariations.push_back(std::move(sv));
            }
        out.hatCoordinates.push_back(std::move(c));
    }
    return out;
}

// The store's placements win when it has at least one; a store without them falls through to the
// text. With no text either, the result is empty and no error is logged.
HatInfo Body::LoadHatInfo() {
    if (StoreManager* store = StoreManager::instance.get();
        store && !store->hatInfo.hatCoordinates.empty())
        return store->hatInfo;
    if (StoreManager::hatInfoText.empty())
        return {};
    return ReadHatInfo(parseJson(StoreManager::hatInfoText));
}

void Body::load(const nlohmann::json& data) {
    Component::load(data);
    Fields f(data);
    f.get("baseSkin", baseSkin);
    // The paths are resolved when the whole model exists.
    pending_ = nlohmann::json::object();
    // Only keys the template has are kept, since bind treats a missing "hair" differently from one
    // whose path leads nowhere.
    for (const char* key : {"head", "hair", "parts", "skinList"})
        if (f.has(key))
            pending_[key] = f.raw(key);
}

void Body::awake() {
    bind();
}

void Body::bind() {
    // Once: the runner may dress his first form before the form's own components wake.
    if (bound_ || !gameObject())
        return;
    bound_ = true;
    GameObject* self = gameObject();
    anim = self->getComponent<Animator>();
    if (!anim)
        anim = self->getComponentInChildren<Animator>(true);
    auto find = [self](const nlohmann::json& v) -> GameObject* {
        return v.is_string() ? self->findChild(v.get<std::string>()) : nullptr;
    };
    if (pending_.contains("head")) {
        head = find(pending_["head"]);
        if (!head)
            Log::warning("Body on " + self->name() + ": no head \"" + pending_["head"].dump() +
                         "\"");
    }
    if (pending_.contains("parts") && pending_["parts"].is_array())
        for (const auto& p : pending_["parts"]) {
            GameObject* o = find(p);
            SpriteRenderer* r = o ? o->getComponent<SpriteRenderer>() : nullptr;
            if (!r) {
                Log::warning("Body on " + self->name() + ": no part with a picture at " + p.dump());
                continue;
            }
            // The sprite is noted before any skin is put on; dressParts returns to it when neither
            // the skin nor the base skin has a picture for the part.
            parts.push_back({r, lastElement(p.get<std::string>()), r->sprite});
        }
    // A given path is final, even if it finds no sprite. Without the key the part named "Hair" is
    // taken, the last one if several share the name.
    if (pending_.contains("hair")) {
        if (GameObject* o = find(pending_["hair"]))
            hair = o->getComponent<SpriteRenderer>();
    } else {
        for (const Part& p : parts)
            if (p.name == "Hair")
                hair = p.rend;
    }
    // The authored size and offset are the fixed base for SetBlendShape. Working from the current
    // ones would press the hair further at each call.
    if (SpriteRenderer* h = hair.get()) {
        hairSize_ = h->size;
        hairOffset_ = h->offset;
    }
    if (pending_.contains("skinList") && pending_["skinList"].is_array())
        for (const auto& s : pending_["skinList"]) {
            if (!s.is_object())
                continue;
            BodySkin skin;
            skin.skinName = s.value("skinName", std::string());
            if (GameObject* o = find(s.value("skinRend", nlohmann::json())))
                skin.skinRend = o->getComponent<Renderer>();
            for (const auto& e : s.value("extraRends", nlohmann::json::array())) {
                if (GameObject* o = find(e))
                    if (Renderer* r = o->getComponent<Renderer>())
                        skin.extraRends.emplace_back(r);
            }
            for (const auto& n : s.value("poses", nlohmann::json::array()))
                if (n.is_number_integer())
                    skin.poses.push_back(n.get<int32_t>());
            if (auto m = s.find("mainBlendShape"); m != s.end() && m->is_number())
                skin.mainBlendShape = m->get<float>();
            // Kept even when no renderer was found: such a skin may consist of sprites on the
            // parts alone, and its poses and blend shape still count.
            skinList.push_back(std::move(skin));
        }
    pending_ = nullptr;
}

// Picks each part's sprite by name, in three steps. For skin "Knight" and part "Arm" with the base
// skin "Tobrin" it takes "Knight Arm" if that exists, else "Tobrin Arm", else the sprite the part
// was authored with. An empty skin name starts at the second step. Each part is decided alone, so
// a skin may redraw only some of them.
void Body::dressParts(const std::string& skin) {
    for (const Part& p : parts) {
        SpriteRenderer* r = p.rend.get();
        if (!r)
            continue;
        const std::string own = skin + " " + p.name;
        if (!skin.empty() && spriteExists(own))
            r->sprite = own;
        else if (const std::string base = baseSkin + " " + p.name; spriteExists(base))
            r->sprite = base;
        else
            r->sprite = p.authored;
    }
}

void Body::SetBlendShape(float weight) {
    blendShape_ = clamp(weight, 0, BlendShapes::kMaxWeight);
    GameObject* h = head.get();
    if (!h)
        return;
    if (BlendShapes* shapes = h->getComponent<BlendShapes>(); shapes && shapes->count() > 0)
        shapes->setWeight(0, blendShape_);
    // Pressed down from the top: the bottom edge of the hair stays where it is.
    if (SpriteRenderer* r = hair.get()) {
        // Hair 2 high with offset 0 loses 0.3 at full weight: the height becomes 1.7 and the
        // offset -0.15, so the bottom edge stays at -1.
        const float lost = hairSize_.y * kHairPress * blendShape_ / BlendShapes::kMaxWeight;
        r->size = {hairSize_.x, hairSize_.y - lost};
        r->offset = {hairOffset_.x, hairOffset_.y - lost / 2};
    }
}

// The strings are copies because the routine can wait across frames, when the caller's own may be
// gone.
Routine Body::SetIndex(std::string skin, std::string hat) {
    bind();
    // Numbers this call, so that after a wait it can tell whether a later one has begun.
    const uint64_t call = ++calls_;
    if (hatInfo.hatCoordinates.empty() && hatInfo.blockedHatsSkins.empty())
        hatInfo = LoadHatInfo();
    activeSkin = skin;
    if (GameObject* worn = hatObj.get())
        GameObject::destroy(worn);
    hatObj = nullptr;
    if (hatInfo.SkinHasHatsBlocked(skin)) {
        hat.clear();
        activeHat.clear();
    }
    // Index of the first entry with this name, or -1 for a skin that is not listed; then the loop
    // switches every listed skin off and the look comes from the parts alone.
    int remembered = -1;
    for (size_t i = 0; i < skinList.size(); ++i) {
        BodySkin& s = skinList[i];
        const bool worn = s.skinName == skin;
        if (worn && remembered < 0)
            remembered = static_cast<int>(i);
        skinRendState(s.skinRend.get(), worn);
        ArrayRendState(s.extraRends, worn);
    }
    // An extra of the worn skin may also be listed by another: the worn one wins.
    if (remembered >= 0) {
        skinRendState(skinList[remembered].skinRend.get(), true);
        ArrayRendState(skinList[remembered].extraRends, true);
    }
    dressParts(skin);
    activeHat = hat;
    if (activeHat.empty()) {
        // A bare head takes the skin's own weight. An unlisted skin gets 0, which also lets hair
        // pressed by the last hat spring back.
        if (head)
            SetBlendShape(remembered >= 0 ? skinList[remembered].mainBlendShape : 0);
        co_return;
    }
    if (!head)
        co_return;  // a model without a head wears no hat
    // The hat's template, from "scene"; while that bundle is still opening, frame by frame.
    TemplateAsset* prefab = nullptr;
    // The bundle is asked for before the first wait, so an open one costs no frame. Otherwise
    // there are at most 600 waits, with one more look after the last. A missing manager ends the
    // loop at once, leaving prefab null for the error below.
    for (int frame = 0;; ++frame) {
        AssetBundle_Manager* abm = AssetBundle_Manager::instance.get();
        if (Bundle* scene = abm ? abm->GetBundle("scene") : nullptr) {
            prefab = scene->load<TemplateAsset>(activeHat);
            break;
        }
        if (!abm || frame >= kHatWaitFrames)
            break;
        co_await wait::nextFrame();
        // Without this, two quick calls could each make a hat, and hatObj could hold only one of
        // them.
        if (call != calls_)
            co_return;  // dressed again meanwhile
    }
    // Read again after the wait, during which the head may have been destroyed.
    GameObject* h = head.get();
    if (!prefab || !h) {
        Log::error("Body: no hat template \"" + activeHat + "\" in the \"scene\" bundle");
        co_return;
    }
    // Made under the head, so the placement below is relative to it and the hat moves with it.
    GameObject* made = Templates::instantiate(prefab->data, h);
    if (!made)
        co_return;
    hatObj = made;
    const HatCoordinates* coordinates = hatInfo.Find(activeHat);
    if (!coordinates) {
        Log::error("HAT *" + activeHat + "* DOESN'T HAVE COORDINATES IN THE SCRIPTABLE OBJECT");
        co_return;
    }
    // A localScale of 50 on an axis ends up as 0.5 there. Scale, turn and position each replace
    // what the template had.
    const SpecificSkinVariation place = coordinates->GetCoordinates(activeSkin);
    // Placements are in percent of the hat's authored size (100 = as drawn).
    made->transform().setLocalScale(place.localScale * 0.01f);
    made->transform().setLocalEulerAngles(place.localRotation);
    made->transform().setLocalPosition(place.localPosition);
    if (!activeSkin.empty())
        SetBlendShape(place.blendShape);
}

// Acts on the first entry named activeSkin. If the skin is unlisted or has no poses, or there is
// no animator, nothing happens.
void Body::PlayPose(bool returnToIdle) {
    Animator* a = anim.get();
    for (const BodySkin& s : skinList) {
        if (s.skinName != activeSkin)
            continue;
        if (s.poses.empty() || !a)
            return;
        // Menus only: the shared generator is the run's, so a store pose must not draw from it.
        const int32_t pose = s.poses[poseRandom_.range(0, static_cast<int32_t>(s.poses.size()))];
        if (a->hasParameter("Pose"))
            a->setInteger("Pose", pose);
        a->setTriggerIfDefined("PlayPose");
        a->setBoolIfDefined("ReturnToIdle", returnToIdle);
        return;
    }
}

Renderer* Body::GetRendByCode(const std::string& code) const {
    for (const BodySkin& s : skinList)
        if (s.skinName == code)
            return s.skinRend.get();
    return nullptr;
}

// A listed skin without a renderer falls through like an unlisted one. The result can be null, for
// instance with no renderer on the head and no parts.
Renderer* Body::GetActiveSkin() const {
    if (Renderer* own = GetRendByCode(activeSkin))
        return own;
    if (GameObject* h = head.get())
        if (Renderer* r = h->getComponent<Renderer>())
            return r;
    return parts.empty() ? nullptr : parts.front().rend.get();
}

// Parts that are switched off are left out, while the worn skin's own renderers are listed without
// that check, since SetIndex switches them on. The pointers are plain and hold only as long as the
// renderers live, so fetch the list afresh rather than keeping it.
std::vector<Renderer*> Body::GetActiveRenderers() const {
    std::vector<Renderer*> out;
    for (const Part& p : parts)
        if (Renderer* r = p.rend.get(); r && r->enabled())
            out.push_back(r);
    for (const BodySkin& s : skinList) {
        if (s.skinName != activeSkin)
            continue;
        if (Renderer* r = s.skinRend.get())
            out.push_back(r);
        for (const auto& e : s.extraRends)
            if (Renderer* r = e.get())
                out.push_back(r);
        break;
    }
    return out;
}

// Switches just the listed renderers; unlike skinRendState it does not reach their children.
void Body::ArrayRendState(const std::vector<Ref<Renderer>>& renderers, bool state) {
    for (const Ref<Renderer>& r : renderers)
        setRendererOn(r.get(), state);
}

void Body::registerType() {
    ComponentRegistry::add<Body>("Body");
}

}  // namespace tobrin
