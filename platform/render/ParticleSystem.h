#pragma once
#include <vector>

#include "platform/base/Math.h"
#include "platform/base/Random.h"
#include "platform/render/Renderer.h"

namespace platform {

// A simple, cheap particle effect: emits at a rate and in timed bursts from a circle around
// its object, moves particles by speed and gravity, fades colour and size over their life.
// Particles are kept in world units for a drawer to read; `color` is the start colour.
class ParticleSystem : public Renderer {
public:
    PLATFORM_COMPONENT(ParticleSystem, Renderer)

    struct Burst {
        float time = 0;  // seconds after the start of each cycle
        int count = 0;
    };
    struct Particle {
        Vec3 position{};
        Vec2 velocity{};
        float age = 0;
        float lifetime = 1;
        float size = 0.2f;
        float startSize = 0.2f;
        Color color{};
    };

    // Authored values.
    float duration = 1;  // one cycle of emission, seconds
    bool looping = true;
    bool playOnAwake = true;
    bool unscaledTime = false;
    float rateOverTime = 10;  // particles per second
    std::vector<Burst> bursts;
    Vec2 lifetime{1, 1};  // min, max seconds
    Vec2 speed{1, 2};
    Vec2 startSize{0.2f, 0.3f};
    float endSizeFactor = 1;  // size at the end of a life, as a factor of the start size
    Color endColor{1, 1, 1, 0};
    float gravityModifier = 0;  // times 9.81 units/s² downwards
    float direction = 90;       // degrees, 0 = +x, 90 = up
    float spread = 360;         // degrees around `direction`
    float shapeRadius = 0;      // emission circle around the object
    int maxParticles = 200;

    void play();
    // Stops emitting; live particles finish their lives unless `clearParticles`.
    void stop(bool clearParticles = false);
    void clear();
    void emit(int count);
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return playing_ && emitting_; }
    size_t particleCount() const { return particles_.size(); }
    const std::vector<Particle>& particles() const { return particles_; }
    void seed(int32_t seed) { random_.initState(seed); }

    // Advances by `seconds` (done in each frame step).
    void simulate(float seconds);

    void awake() override;
    void update() override;
    void load(const nlohmann::json& data) override;
    static void registerType();

private:
    // One particle from around `origin` (the effect's world position, built once per emit).
    void spawn(const Vec3& origin);

    Random random_;
    std::vector<Particle> particles_;
    bool playing_ = false;
    bool emitting_ = false;
    float cycleTime_ = 0;
    float rateDebt_ = 0;
    size_t nextBurst_ = 0;
};

}  // namespace platform
