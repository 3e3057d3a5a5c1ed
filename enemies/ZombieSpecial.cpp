/*
 * Sets up a special zombie's references and passes its life events by name to the components of
 * its object. Plain values are read in load, which also stores the JSON; awake turns the stored
 * paths into objects, and start fills in what is still missing and gathers the colliders. The
 * other methods are shared helpers for layer tests, sounds, animation and physics, and they do
 * nothing when the manager or component they need is absent.
 */
#include "enemies/ZombieSpecial.h"

#include "audio/SoundManager.h"
#include "core/WordSprite.h"
#include "enemies/HordeInfo.h"
#include "level/SpecialZombSpawn.h"
#include "platform/base/Log.h"
#include "platform/base/Math.h"
#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/Layers.h"
#include "platform/core/Template.h"
#include "player/PlayerController.h"

namespace tobrin {
using namespace platform;

// Without a current engine the list is empty, so callers can loop over the result unchecked.
std::vector<ZombieSpecial*> ZombieSpecial::inScene() {
    Engine* engine = Engine::current();
    return engine ? engine->all<ZombieSpecial>() : std::vector<ZombieSpecial*>{};
}

void ZombieSpecial::registerType() {
    ComponentRegistry::add<ZombieSpecial>("ZombieSpecial");
}

void ZombieSpecial::load(const nlohmann::json& d) {
    Component::load(d);
    Fields f(d);
    if (f.has("specialType")) {
        const nlohmann::json& t = f.raw("specialType");
        // The kind may be given as a name or a number. Other JSON types become -1, which fails the
        // range check below, so specialType keeps its earlier value.
        const int32_t v = t.is_string()   ? SpecialZombSpawn::ParseType(t.get<std::string>())
                          : t.is_number() ? t.get<int32_t>()
                                          : -1;
        if (v >= 0 && v < SpecialZombSpawn::kTypeCount)
            specialType = static_cast<SpecialType>(v);
        else
            Log::warning("ZombieSpecial: unknown special type " + t.dump());
    }
    f.get("bounce", bounce);
    f.get("hitGround", hitGround);
    // Its own objects are found in awake, once the whole tree exists.
    for (const char* key : {"impactTransform", "anim", "rb", "source"})
        f.markRead(key);
    pending_ = d;
}

void ZombieSpecial::awake() {
    // Moving the data out releases it when awake ends. If nothing was stored, d is no object and
    // each find returns null.
    const nlohmann::json d = std::move(pending_);
    pending_ = nullptr;
    auto find = [&](const char* key) -> GameObject* {
        return d.is_object() && d.contains(key)
                   ? Templates::findReference(d, key, gameObject(), "ZombieSpecial")
                   : nullptr;
    };
    impactTransform = find("impactTransform");
    // The path names an object, but the field needs its component. An object without one leaves
    // the field null for the fallbacks here and in start.
    if (GameObject* g = find("anim"))
        anim = g->getComponent<Animator>();
    if (GameObject* g = find("rb"))
        rb = g->getComponent<Rigidbody2D>();
    if (GameObject* g = find("source"))
        source = g->getComponent<AudioSource>();
    if (!anim)
        anim = gameObject()->getComponentInChildren<Animator>(true);
}

void ZombieSpecial::start() {
    if (!rb)
        rb = gameObject()->getComponent<Rigidbody2D>();
    if (!source)
        source = gameObject()->getComponent<AudioSource>();
    // Emptied first so that a second start does not list the same colliders twice.
    colls.clear();
    for (Collider2D* c : gameObject()->getComponentsInChildren<Collider2D>(true))
        colls.emplace_back(c);
    dead = false;
    gameObject()->sendMessage("Start_Special");
}

void ZombieSpecial::update() {
    gameObject()->sendMessage("Update_Special");
}

void ZombieSpecial::Kill() {
    // Set before the message goes out, so handlers of "Kill_Special" already see the zombie as
    // dead.
    dead = true;
    gameObject()->sendMessage("Kill_Special");
    PlayDeadSound(kDeadVolume);
}

void ZombieSpecial::RemoveColls() {
    for (const Ref<Collider2D>& c : colls)
        if (Collider2D* collider = c.get())
            collider->setEnabled(false);
}

GameObject* ZombieSpecial::InstanceImpactSprite(const std::string& word, bool parent) {
    // Without an impact point the word appears at the zombie's own position.
    const Vec3 at =
        impactTransform ? impactTransform->transform().position() : transform().position();
    return WordSprite::Show(word, WordSprite::TowardCamera(at), parent ? gameObject() : nullptr);
}

// Depth is ignored; only x and y count. For an upright zombie, a target 1 to the right and 2 above
// is about 27 degrees off and passes, while 2 to the right and 1 above is about 63 degrees off and
// fails. Exactly 45 fails too.
bool ZombieSpecial::CanBounce(const Transform& target) const {
    const Vec3 from = transform().position(), to = target.position();
    return Vec2::angle({to.x - from.x, to.y - from.y}, transform().up()) < kBounceAngle;
}

PlayerController* ZombieSpecial::runner() {
    return PlayerController::instance.get();
}

int ZombieSpecial::RunnerLayer() {
    return Layers::nameToLayer("Player", kRunnerLayer);
}

int ZombieSpecial::BlockFloorLayer() {
    return Layers::nameToLayer("Ground", kBlockFloorLayer);
}

int ZombieSpecial::OtherGroundLayer() {
    return Layers::nameToLayer("Obstacle", kOtherGroundLayer);
}

// Both the layer and the object must match, so a collider on a child object of the runner gives
// null.
PlayerController* ZombieSpecial::runnerOf(const Collider2D* other) {
    PlayerController* p = runner();
    if (!other || !p || other->gameObject()->layer() != RunnerLayer() ||
        other->gameObject() != p->gameObject())
        return nullptr;
    return p;
}

bool ZombieSpecial::isGround(const Collider2D* other) {
    // -1 stands for a missing collider and matches neither ground layer.
    const int layer = other ? other->gameObject()->layer() : -1;
    return layer == BlockFloorLayer() || layer == OtherGroundLayer();
}

void ZombieSpecial::Play(const std::string& clip, float volume) const {
    if (SoundManager* s = SoundManager::instance.get(); s && !clip.empty())
        s->PlaySound(clip, volume, kPitchMargin);
}

void ZombieSpecial::PlayDeadSound(float volume) const {
    if (HordeInfo* horde = HordeInfo::instance.get())
        Play(horde->DeadSound(), volume);
}

void ZombieSpecial::SetTrigger(const std::string& name) const {
    if (Animator* a = anim.get())
        a->setTrigger(name);
}

void ZombieSpecial::Simulate(bool on) const {
    if (Rigidbody2D* body = rb.get())
        body->setSimulated(on);
}

void ZombieSpecial::SetVelocity(Vec2 v) const {
    if (Rigidbody2D* body = rb.get())
        body->setVelocity(v);
}

}  // namespace tobrin
