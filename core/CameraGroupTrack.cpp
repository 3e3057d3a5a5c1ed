/*
 * Moves the run's frame once per after-frame step. ThisUpdate turns the extra pivot, then
 * FollowAndFocus sets the group's height and pulls it up to a runner who got too far ahead, and
 * Movement last advances the group and the horde and lets the horde's reach hit obstacles or the
 * runner. The scene data is kept by load and turned into object references in awake, and start
 * picks the framing that the later steps read from currentRatio. Speeds carry over from frame to
 * frame in velocityH and hordeVelocityH.
 */
#include "core/CameraGroupTrack.h"

#include <cmath>

#include "core/GameManager.h"
#include "enemies/HordeInfo.h"
#include "level/Obstacle.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/SingleInstance.h"
#include "platform/core/Template.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/Display.h"
#include "player/PlayerController.h"
#include "player/TobrinFollower_Friend.h"
#include "powerups/PowerUpManager.h"
#include "services/DataManager.h"

namespace tobrin {
using namespace platform;

namespace {

// Wraps an angle into one positive turn: 370 gives 10. fmod keeps the sign of its input, so -30
// stays -30 and needs the added 360 to become 330.
float angle360(float degrees) {
    float a = std::fmod(degrees, 360.0f);
    return a < 0 ? a + 360.0f : a;
}

// Euler angles (degrees) that turn an object at `from` to look at `to` (forward is +z).
Vec3 lookAtAngles(Vec3 from, Vec3 to) {
    const Vec3 d = to - from;
    const float flat = std::sqrt(d.x * d.x + d.z * d.z);
    const float yaw = std::atan2(d.x, d.z) / kDegToRad;
    // The sign is flipped because a positive pitch tips +z downwards: a point one unit below and
    // one ahead gives +45. atan2 also copes with a point straight above or below, where flat is 0.
    const float pitch = -std::atan2(d.y, flat) / kDegToRad;
    return {pitch, yaw, 0};
}

}  // namespace

void CameraGroupTrack::awake() {
    claimInstance(instance, this, InstancePolicy::Overwrite);
    resolveReferences();
}

void CameraGroupTrack::load(const nlohmann::json& d) {
    Component::load(d);
    Fields f(d);
    f.get("weatherPercent", weatherPercent);
    f.get("trackX", trackX);
    f.get("hordeInRangeMargin", hordeInRangeMargin);
    if (f.has("ratioBig"))
        ratioBig.load(f.raw("ratioBig"));
    if (f.has("ratioSmall"))
        ratioSmall.load(f.raw("ratioSmall"));
    // The box is stored as a Vec2 but read as three components, so it passes through a Vec3 that
    // starts from the current value; z is dropped.
    Vec3 detect{obstacleDetect.x, obstacleDetect.y, 0};
    f.getVec3("obstacleDetect", detect);
    obstacleDetect = detect.xy();
    Vec3 off{obstacleDetectOffset.x, obstacleDetectOffset.y, 0};
    f.getVec3("obstacleDetectOffset", off);
    obstacleDetectOffset = off.xy();
    obstacleLayer = LayerMask::fromJson(f.raw("obstacleLayer"), obstacleLayer);
    // The scene's objects are found in awake, once the whole tree exists.
    for (const char* key : {"cameraContainer", "focus", "revivePoint", "friendSpawnPosition",
                            "farestHordePoint", "backPosition", "frontPosition",
                            "veryFrontPosition", "extraCameraPivot", "cam", "weatherEffects"})
        f.markRead(key);
    pending_ = d;
}

// Consumes the data load kept, so it works once per load: pending_ is emptied at the end, and
// another call would have no paths to look up.
void CameraGroupTrack::resolveReferences() {
    auto find = [this](const char* key) {
        return Templates::findReference(pending_, key, gameObject(), "camera group");
    };
    cameraContainer = find("cameraContainer");
    focus = find("focus");
    revivePoint = find("revivePoint");
    friendSpawnPosition = find("friendSpawnPosition");
    farestHordePoint = find("farestHordePoint");
    backPosition = find("backPosition");
    frontPosition = find("frontPosition");
    veryFrontPosition = find("veryFrontPosition");
    extraCameraPivot = find("extraCameraPivot");
    if (GameObject* c = find("cam"))
        cam = c->getComponent<Camera>();
    // Paths that find no object are skipped, so an index into weatherEffects need not match the
    // index in the data.
    if (pending_.contains("weatherEffects"))
        for (const auto& path : pending_["weatherEffects"])
            if (GameObject* g = gameObject()->findChild(path.get<std::string>()))
                weatherEffects.emplace_back(g);
    pending_ = nullptr;
}

void CameraGroupTrack::start() {
    // Lerp reaches the wide and narrow framings through the static instance, so this has to come
    // after awake has claimed it.
    currentRatio.Lerp(Display::screenSize().x / Display::screenSize().y);
}

void CameraGroupTrack::ThisUpdate() {
    // The extra rotation applies only outside play while a friend is set; in every other case the
    // pivot's target is 0.
    GameManager* gm = GameManager::instance.get();
    const bool running = gm && gm->inGame;
    const float targetAngle =
        (!running && gm && gm->currentFriend) ? currentRatio.extraCameraRotation : 0.0f;
    if (GameObject* pivot = extraCameraPivot.get()) {
        Vec3 e = pivot->transform().localEulerAngles();
        const float step = kPivotTurnSpeed * Time::deltaTime();
        float y = e.y;
        const float delta = targetAngle - y;
        // Turns by at most one step and lands exactly on the target when the rest is smaller. At
        // 0.02 s a frame the step is 0.2 degrees.
        y += std::abs(delta) <= step ? delta : (delta > 0 ? step : -step);
        const float now = angle360(y);
        // With a target of 20, a pivot at 0 climbs step by step and is held at 20 if it passes it.
        // With a target of 0, any angle still above 0 snaps, so the way back from 20 takes one
        // frame.
        const bool snap = (targetAngle == currentRatio.extraCameraRotation && now > targetAngle) ||
                          (targetAngle == 0 && now > 0);
        pivot->transform().setLocalEulerAngles({0, snap ? targetAngle : y, 0});
    }
    FollowAndFocus();
    Movement();
}

void CameraGroupTrack::FollowAndFocus() {
    GameManager* gm = GameManager::instance.get();
    GameObject* t = target.get();
    if (!gm || !gm->inGame || !t)
        return;
    const Vec3 tp = t->transform().position();
    const Vec3 own = transform().position();
    const float x = trackX ? tp.x : own.x;
    // Dashes (and the hoverboard's dashes above all) outrun the group; the front line only
    // pulls the runner back at a walk. The group never lets him get farther ahead than its
    // lead line, so he stays on screen (a fall into a hole ahead stays in view too).
    const float lead = tp.x - (own.x + MaxLead());
    // With the group at 10, a lead line of 6 and the runner at 18, lead is 2 and the move starts
    // from 12. That catch-up ignores cameraSpeed, which then limits only the change in height.
    const Vec3 from = lead > 0 ? Vec3{own.x + lead, own.y, own.z} : own;
    float y;
    // Below the lower margin the height is fixed, so small hops do not move the camera.
    if (tp.y < currentRatio.cameraMarginY) {
        y = currentRatio.cameraMarginY - currentRatio.underCameraYRemoval;
    } else {
        const float span = currentRatio.cameraMarginYHigh - currentRatio.cameraMarginY;
        // The share is not clamped. With margins 2 and 6, a removal of 1 and a push of 2, a runner
        // at 4 gives 0.5 and a height of 2; at 8 it gives 1.5 and a height of 4. Equal margins
        // give 0 instead of a division by zero.
        lerp = span != 0 ? (tp.y - currentRatio.cameraMarginY) / span : 0;
        y = tp.y - currentRatio.upperCameraYRemoval - lerp * currentRatio.pushMultiplier;
    }
    transform().setPosition(moveTowards(from, {lead > 0 ? from.x : x, y, own.z},
                                        currentRatio.cameraSpeed * Time::deltaTime()));
    if (GameObject* holder = cameraContainer.get(); holder && focus)
        holder->transform().setEulerAngles(
            lookAtAngles(holder->transform().position(), focus->transform().position()));
}

// Without a horde, or while powerUpStop is set, neither the group nor the horde advances and no
// contact is tested.
void CameraGroupTrack::Movement() {
    GameObject* h = horde.get();
    PowerUpManager* power = PowerUpManager::instance.get();
    if (!h || (power && power->powerUpStop))
        return;
    const float dt = Time::deltaTime();
    // Copied before the in-range branch overwrites both fields, so the camera's pace given to the
    // horde there counts from the next frame.
    const float hordeTarget = hordeVelocity, hordeAccel = hordeAcceleration;
    velocityH = std::min(cameraVelocity, velocityH + cameraAcceleration * dt);
    // The cap above is applied again each frame, so the factor cannot build up past it: with
    // cameraVelocity 10 the speed is 17.5 every frame, and it drops back to 10 on the first frame
    // without the speeder. The horde gets no such boost.
    if (power && power->IsSpeederActive())
        velocityH *= kHoverboardFactor;
    hordeVelocityH = std::min(hordeTarget, hordeVelocityH + hordeAccel * dt);

    GameManager* gm = GameManager::instance.get();
    const float backX =
        backPosition ? backPosition->transform().position().x : transform().position().x;
    if (hordeInRange) {
        hordeAcceleration = cameraAcceleration;
        hordeVelocity = cameraVelocity;
        if (HordeInfo* info = h->getComponent<HordeInfo>())
            HordeZombie::DetectAll(info->zombiesInHorde);
        const Vec3 hp = h->transform().position();
        bool touchingAhead = false;
        // The list's storage is kept from frame to frame (taken out, so a call made from the
        // loop below that comes back here finds an empty one).
        std::vector<Collider2D*> hits = std::move(hitsScratch_);
        hits.clear();
        Physics2D::overlapBoxAll({hp.x + obstacleDetectOffset.x, hp.y + obstacleDetectOffset.y},
                                 obstacleDetect, 0, obstacleLayer, hits);
        for (Collider2D* c : hits) {
            GameObject* other = c->gameObject();
            if (Obstacle* o = other->getComponentInParent<Obstacle>()) {
                o->Impact();
            } else if (PlayerController* runner = other->getComponentInParent<PlayerController>()) {
                // Like every death detector, it stands down during the catch: the catch reports its
                // own.
                if (!gm || gm->inRevivingMenu || gm->reviveInmortality || gm->hordeZombieJumpAnim ||
                    !gm->inGame || gm->DeathReported())
                    continue;
                // Contact alone does not kill: the runner must also be level with the back point
                // or behind it. With the back point at 10, a runner at 10 dies and one at 10.1 is
                // only noted as touching.
                if (runner->transform().position().x <= backX) {
                    gm->stats.hordeDeaths += 1;
                    gm->KillPlayer();
                } else {
                    touchingAhead = true;
                }
            }
        }
        // Written once per contact, not once per frame of it.
        if (touchingAhead && !touchingLogged_)
            Log::info("TOUCHING COL BUT NOT BEHIND BACK POINT");
        // Cleared as soon as a frame has no such contact, so the next contact is logged again.
        touchingLogged_ = touchingAhead;
        hitsScratch_ = std::move(hits);
    } else if (backX - h->transform().position().x < hordeInRangeMargin) {
        // With a margin of 0.5 and the back point at 10, the horde counts as in range once it is
        // past 9.5. Movement never clears the flag, so dropping back later does not end the
        // contact tests, which start on the next frame.
        hordeInRange = true;
        touchingLogged_ = false;
    }

    // Scales only the distance moved, not the stored speeds, so both resume at full pace when the
    // catch ends.
    const float s = (gm && gm->hordeZombieJumpAnim) ? kCatchCrawl : 1.0f;
    transform().translate({s * velocityH * dt, 0, 0});
    h->transform().translate({s * hordeVelocityH * hordeSpeedMultiplier * dt, 0, 0});

    // Read again after both moves. The distance includes height, but only x is corrected: with the
    // back point at 20, a horde at 9 is put at 12.
    if (backPosition) {
        const Vec3 bp = backPosition->transform().position();
        const Vec3 hp = h->transform().position();
        if ((Vec2{hp.x, hp.y} - Vec2{bp.x, bp.y}).length() > kMaxHordeLag)
            h->transform().setPosition({bp.x - kMaxHordeLag, hp.y, 0});
    }
}

void CameraGroupTrack::RandomizeWeather() {
    DataManager* data = DataManager::instance.get();
    const bool lowQuality = !data || data->localData.qualitySettings == 0;
    int chosen = -1;
    // The draws do not depend on the quality setting, which a recording does not carry.
    if (!weatherEffects.empty() &&
        weatherPercent > static_cast<float>(Random::global().range(0, 100)))
        chosen = Random::global().range(0, static_cast<int32_t>(weatherEffects.size()));
    if (lowQuality)
        chosen = -1;
    // An index of -1 matches no effect and so turns them all off. Effects already in the right
    // state are left alone.
    for (size_t i = 0; i < weatherEffects.size(); ++i)
        if (GameObject* e = weatherEffects[i].get();
            e && e->activeSelf() != (static_cast<int>(i) == chosen))
            e->setActive(static_cast<int>(i) == chosen);
}

float CameraGroupTrack::MaxLead() const {
    const float veryFront =
        veryFrontPosition ? veryFrontPosition->transform().position().x - transform().position().x
                          : 0;
    return veryFront + kLeadMargin;
}

// Tests a horizontal band around the camera, ends included, not the real view: a camera at 20 with
// a range of 12 accepts 8 to 32. Without a camera the group's own x is the centre.
bool CameraGroupTrack::I_Can_See(float x) const {
    const float camX = cam ? cam->transform().position().x : transform().position().x;
    return camX - currentRatio.obstacleSoundRange <= x &&
           x <= camX + currentRatio.obstacleSoundRange;
}

}  // namespace tobrin
