/*
 * Steps a particle effect on the CPU. Each frame, simulate first ages, moves and compacts the
 * living particles, then runs the emission clock, which sends timed bursts and the steady rate
 * through emit to spawn. New particles therefore make their first move in the next step. Emission
 * and life are tracked apart: emitting_ ends with the cycle or with stop, while the remaining
 * particles go on until they expire.
 */
#include "platform/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/Template.h"

namespace platform {
namespace {
constexpr float kGravity = 9.81f;

// One number, or [min, max] in either order.
Vec2 readRange(const nlohmann::json& v, Vec2 fallback) {
    // A null value keeps the current range, and a single number such as 2 becomes {2, 2}, which
    // leaves no spread.
    if (v.is_null())
        return fallback;
    if (v.is_number()) {
        const float n = v.get<float>();
        return {n, n};
    }
    const Vec3 r = Templates::readVec3(v, {fallback.x, fallback.y, 0});
    return {std::min(r.x, r.y), std::max(r.x, r.y)};
}

Color lerpColor(Color a, Color b, float t) {
    return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), lerp(a.a, b.a, t)};
}
}  // namespace

// Does nothing while already emitting. A one-shot effect that has finished emitting can restart
// while its old particles are still alive; they are kept.
void ParticleSystem::play() {
    if (playing_ && emitting_)
        return;
    playing_ = true;
    emitting_ = true;
    cycleTime_ = 0;
    rateDebt_ = 0;
    nextBurst_ = 0;
    // simulate walks the bursts with one forward index, so an unsorted list would hold early
    // bursts back behind later ones.
    std::sort(bursts.begin(), bursts.end(),
              [](const Burst& a, const Burst& b) { return a.time < b.time; });
}

// simulate does not look at playing_ before moving particles, so those left here still finish
// their lives.
void ParticleSystem::stop(bool clearParticles) {
    emitting_ = false;
    playing_ = false;
    if (clearParticles)
        clear();
}

void ParticleSystem::clear() {
    particles_.clear();
}

void ParticleSystem::emit(int count) {
    if (count <= 0 || static_cast<int>(particles_.size()) >= maxParticles)
        return;
    // Nothing moves the effect while it emits: its world position is built once.
    const Vec3 origin = gameObject() ? transform().position() : Vec3{};
    for (int i = 0; i < count; ++i)
        spawn(origin);
}

void ParticleSystem::spawn(const Vec3& origin) {
    // Checked again for each particle, because one emit can reach maxParticles halfway through its
    // count.
    if (static_cast<int>(particles_.size()) >= maxParticles)
        return;
    Particle p;
    const float ringAngle = random_.range(0.0f, 360.0f) * kDegToRad;
    // The square root spreads particles evenly over the disc's area: a draw of 0.25 lands at half
    // the radius, and the inner half holds a quarter of the area.
    const float ringDist = shapeRadius > 0 ? shapeRadius * std::sqrt(random_.value()) : 0.0f;
    p.position = {origin.x + std::cos(ringAngle) * ringDist,
                  origin.y + std::sin(ringAngle) * ringDist, origin.z};
    // With direction 90 and spread 60, the angle falls between 60 and 120 degrees.
    const float a = (direction + random_.range(-spread * 0.5f, spread * 0.5f)) * kDegToRad;
    const float s = random_.range(speed.x, speed.y);
    p.velocity = {std::cos(a) * s, std::sin(a) * s};
    // Kept above zero because simulate divides the age by it.
    p.lifetime = std::max(0.001f, random_.range(lifetime.x, lifetime.y));
    p.startSize = p.size = random_.range(startSize.x, startSize.y);
    p.color = color;
    particles_.push_back(p);
}

void ParticleSystem::simulate(float seconds) {
    if (seconds <= 0)
        return;
    if (!emitting_ && particles_.empty()) {
        playing_ = false;  // an idle effect (most of them, most frames) has nothing to step
        return;
    }
    // Age and move the living, and close up over the dead in the same pass (in order).
    const float fall = gravityModifier * kGravity * seconds;
    size_t kept = 0;
    for (size_t i = 0, n = particles_.size(); i < n; ++i) {
        Particle& p = particles_[i];
        p.age += seconds;
        p.velocity.y -= fall;
        p.position.x += p.velocity.x * seconds;
        p.position.y += p.velocity.y * seconds;
        const float t = p.age / p.lifetime;
        p.size = p.startSize * lerp(1.0f, endSizeFactor, t);
        // Fades from the component's current colour, so changing `color` also recolours particles
        // already alive.
        p.color = lerpColor(color, endColor, t);
        if (p.age >= p.lifetime)
            continue;
        // kept never passes i, so the copy only overwrites a slot whose particle is dead or
        // already moved down.
        if (kept != i)
            particles_[kept] = p;
        ++kept;
    }
    particles_.resize(kept);

    if (emitting_) {
        float left = seconds;
        while (left > 0 && emitting_) {
            // A step never crosses the end of a cycle. With duration 1, cycleTime_ 0.9 and 0.3
            // seconds to run, a looping effect takes 0.1, starts over, then takes 0.2.
            const float step = std::min(left, duration - cycleTime_);
            const float end = cycleTime_ + step;
            while (nextBurst_ < bursts.size() && bursts[nextBurst_].time <= end) {
                emit(bursts[nextBurst_].count);
                ++nextBurst_;
            }
            // The fraction is carried between frames: at 10 per second and steps of 0.016 the debt
            // grows by 0.16, so the seventh step reaches 1.12, emits one and keeps 0.12. Particles
            // refused at the limit are not owed later.
            rateDebt_ += rateOverTime * step;
            const int n = static_cast<int>(rateDebt_);
            rateDebt_ -= static_cast<float>(n);
            emit(n);
            cycleTime_ = end;
            left -= step;
            if (cycleTime_ >= duration) {
                if (looping) {
                    cycleTime_ = 0;
                    nextBurst_ = 0;
                } else {
                    emitting_ = false;
                }
            }
            // With a duration of 0, `left` would never shrink and a looping effect would spin here
            // forever.
            if (step <= 0)
                break;
        }
    }
    // A finished one-shot effect stops playing once its last particle is gone.
    if (playing_ && !emitting_ && particles_.empty())
        playing_ = false;
}

void ParticleSystem::awake() {
    if (playOnAwake)
        play();
}

void ParticleSystem::update() {
    simulate(unscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
}

void ParticleSystem::load(const nlohmann::json& data) {
    Renderer::load(data);
    Fields f(data);
    f.get("duration", duration);
    duration = std::max(0.01f, duration);
    f.get("looping", looping);
    f.get("playOnAwake", playOnAwake);
    f.get("unscaledTime", unscaledTime);
    f.get("rateOverTime", rateOverTime);
    rateOverTime = std::max(0.0f, rateOverTime);
    lifetime = readRange(f.raw("lifetime"), lifetime);
    speed = readRange(f.raw("speed"), speed);
    startSize = readRange(f.raw("startSize"), startSize);
    f.get("endSizeFactor", endSizeFactor);
    f.getColor("endColor", endColor);
    f.get("gravityModifier", gravityModifier);
    f.get("direction", direction);
    f.get("spread", spread);
    f.get("shapeRadius", shapeRadius);
    shapeRadius = std::max(0.0f, shapeRadius);
    f.get("maxParticles", maxParticles);
    maxParticles = std::max(0, maxParticles);
    // An authored list replaces the old bursts whole. It is left unsorted here, since play sorts
    // it.
    if (const nlohmann::json& b = f.raw("bursts"); b.is_array()) {
        bursts.clear();
        for (const auto& burst : b)
            bursts.push_back({burst.value("time", 0.0f), std::max(0, burst.value("count", 0))});
    }
    if (const nlohmann::json& s = f.raw("seed"); s.is_number())
        seed(s.get<int32_t>());
}

void ParticleSystem::registerType() {
    ComponentRegistry::add<ParticleSystem>("ParticleSystem");
}

}  // namespace platform
