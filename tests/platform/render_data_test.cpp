/*
 * Checks the data behind rendering without drawing anything: particle effects, components loaded
 * from a template, blend shape weights and quality levels. The particle tests set up an effect,
 * advance it by engine frames or by simulate, and count or inspect the particles that are left.
 * The other tests set values directly or through JSON and read them back, mainly to see limits
 * applied.
 */
#include <nlohmann/json.hpp>
#include <vector>

#include "EngineFixture.h"
#include "platform/core/Template.h"
#include "platform/render/BlendShapes.h"
#include "platform/render/Light.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/SpriteRenderer.h"

using namespace platform;

namespace {

// Makes an effect that emits 20 particles per second over a cycle of 1 second. Both lifetime
// bounds are 0.5, so each particle lives equally long and the counts in the tests can be worked
// out exactly.
ParticleSystem* makeEffect(bool looping) {
    auto* ps = GameObject::create("Dust")->addComponent<ParticleSystem>();
    ps->playOnAwake = false;
    ps->looping = looping;
    ps->duration = 1;
    ps->rateOverTime = 20;
    ps->lifetime = {0.5f, 0.5f};
    ps->stop(true);  // it woke playing, before these values were set
    return ps;
}

}  // namespace

TEST_F(EngineTest, ParticlesPlayStopAndClear) {
    ParticleSystem* ps = makeEffect(true);
    EXPECT_FALSE(ps->isPlaying());
    engine->run(30);
    EXPECT_EQ(ps->particleCount(), 0u);  // nothing before play

    ps->play();
    EXPECT_TRUE(ps->isPlaying());
    engine->run(30);  // 0.5 s at 20 per second
    // 0.5 s at 20 per second gives 10, and none has outlived its half second yet.
    EXPECT_EQ(ps->particleCount(), 10u);

    ps->stop();
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_EQ(ps->particleCount(), 10u);  // the live ones finish their lives
    // A life of 0.5 s is 30 frames; one more lets the youngest particle die as well.
    engine->run(31);
    EXPECT_EQ(ps->particleCount(), 0u);

    ps->play();
    engine->run(30);
    // With true, stopping also removes the live particles at once instead of letting them finish.
    ps->stop(true);
    EXPECT_EQ(ps->particleCount(), 0u);
    ps->play();
    engine->run(6);
    ps->clear();
    EXPECT_EQ(ps->particleCount(), 0u);
    EXPECT_TRUE(ps->isPlaying());  // clearing does not stop emission
}

TEST_F(EngineTest, AOneShotEffectFiresItsBurstsAndEnds) {
    ParticleSystem* ps = makeEffect(false);
    ps->rateOverTime = 0;
    // Each burst is a time and a count: 8 particles at the start and 4 after half a second.
    ps->bursts = {{0, 8}, {0.5f, 4}};
    ps->direction = 90;
    ps->spread = 0;
    ps->speed = {2, 2};
    ps->play();
    // A burst at time 0 must fire in the very first frame.
    engine->run(1);
    EXPECT_EQ(ps->particleCount(), 8u);
    for (const auto& p : ps->particles()) {
        EXPECT_NEAR(p.velocity.x, 0.0f, 1e-5);  // straight up
        EXPECT_NEAR(p.velocity.y, 2.0f, 1e-5);
    }
    engine->run(30);
    EXPECT_EQ(ps->particleCount(), 4u);  // the first burst died at 0.5 s, the second is new
    // By now 91 frames, about 1.5 s, have passed: beyond the duration of 1 s and beyond the last
    // burst's lifetime, so the effect has ended by itself.
    engine->run(60);
    EXPECT_EQ(ps->particleCount(), 0u);
    EXPECT_FALSE(ps->isPlaying());
}

TEST_F(EngineTest, DeadParticlesLeaveTheLivingInTheirOrder) {
    ParticleSystem* ps = makeEffect(false);
    // Lifetimes are spread widely, so that 0.4 s kills some particles and spares others.
    ps->lifetime = {0.05f, 1.0f};
    ps->rateOverTime = 0;  // only the twelve below
    ps->play();
    ps->emit(12);
    std::vector<float> lives;
    for (const auto& p : ps->particles())
        lives.push_back(p.lifetime);
    // Advances this effect directly in one step, so all survivors have the same age of 0.4.
    ps->simulate(0.4f);
    std::vector<float> left;
    for (float l : lives)
        if (l > 0.4f)
            left.push_back(l);
    ASSERT_GT(left.size(), 0u);
    // Some must have died, or the order would not be put to the test.
    ASSERT_LT(left.size(), lives.size());
    std::vector<float> now;
    for (const auto& p : ps->particles()) {
        now.push_back(p.lifetime);
        EXPECT_FLOAT_EQ(p.age, 0.4f);
    }
    // Compares in sequence, so filling a gap with the last particle would fail even if the right
    // ones survived.
    EXPECT_EQ(now, left);
}

TEST_F(EngineTest, ParticlesRespectTheirCap) {
    ParticleSystem* ps = makeEffect(true);
    ps->maxParticles = 5;
    // Emitting 50 against a cap of 5 drops the excess.
    ps->emit(50);
    EXPECT_EQ(ps->particleCount(), 5u);
}

TEST_F(EngineTest, RenderDataLoadsFromTemplates) {
    registerRenderDataTypes();
    // The extra braces matter: "bursts" must become an array holding one object, while "shapes"
    // becomes an object that maps names to weights.
    const nlohmann::json t = {
        {"name", "Tobrin"},
        {"components",
         {{{"type", "SpriteRenderer"},
           {"sprite", "tobrin_run_0"},
           {"color", "#ff000080"},
           {"renderQueue", 3000},
           {"material", "Unlit"},
           {"size", {2, 3}},
           {"flipX", true}},
          {{"type", "Light"}, {"intensity", 0.7}, {"lightType", "point"}},
          {{"type", "BlendShapes"}, {"shapes", {{"HatPress", 40}}}},
          {{"type", "ParticleSystem"}, {"playOnAwake", false}, {"bursts", {{{"count", 3}}}}}}}};
    GameObject* go = Templates::instantiate(t);
    ASSERT_NE(go, nullptr);
    auto* sr = go->getComponent<SpriteRenderer>();
    ASSERT_NE(sr, nullptr);
    EXPECT_EQ(sr->sprite, "tobrin_run_0");
    EXPECT_EQ(sr->renderQueue, 3000);
    EXPECT_EQ(sr->materialName, "Unlit");
    EXPECT_EQ(sr->size, (Vec2{2, 3}));
    EXPECT_TRUE(sr->flipX);
    // The last two hex digits are the alpha: 0x80 is 128 of 255.
    EXPECT_NEAR(sr->color.a, 128.0f / 255.0f, 1e-6);
    auto* light = go->getComponent<Light>();
    EXPECT_FLOAT_EQ(light->intensity, 0.7f);
    EXPECT_EQ(light->lightType, Light::Type::Point);
    EXPECT_FLOAT_EQ(go->getComponent<BlendShapes>()->weight("HatPress"), 40.0f);
    auto* ps = go->getComponent<ParticleSystem>();
    EXPECT_FALSE(ps->isPlaying());
    ASSERT_EQ(ps->bursts.size(), 1u);
    EXPECT_EQ(ps->bursts[0].count, 3);
}

TEST_F(EngineTest, BlendShapeWeightsAreClampedAndNamed) {
    auto* bs = GameObject::create("Face")->addComponent<BlendShapes>();
    const int hat = bs->addShape("HatPress");
    // Adding a name again returns the existing index and makes no second shape.
    EXPECT_EQ(bs->addShape("HatPress"), hat);
    struct Case {
        float set, read;
    };
    // Weights are held between 0 and 100, so -5 reads as 0 and 250 as 100.
    for (const Case& k : {Case{50, 50}, Case{-5, 0}, Case{250, 100}}) {
        bs->setWeight("HatPress", k.set);
        EXPECT_EQ(bs->weight(hat), k.read) << k.set;
    }
    bs->setWeight("Missing", 10);  // warns, changes nothing
    EXPECT_EQ(bs->count(), 1u);
}

TEST(QualitySettingsTest, LevelsStayWithinZeroToThree) {
    Log::setQuiet(true);
    struct Case {
        int set, read;
    };
    // Levels out of range go to the nearest end: -1 becomes 0 and 9 becomes 3.
    for (const Case& k : {Case{0, 0}, Case{2, 2}, Case{3, 3}, Case{-1, 0}, Case{9, 3}}) {
        QualitySettings::setLevel(k.set);
        EXPECT_EQ(QualitySettings::level(), k.read) << k.set;
    }
    QualitySettings::setPostProcessing(false);
    EXPECT_FALSE(QualitySettings::postProcessing());
    // The settings are static, so the reset also keeps these values from reaching later tests.
    QualitySettings::reset();
    EXPECT_EQ(QualitySettings::level(), 3);
    EXPECT_TRUE(QualitySettings::postProcessing());
}
