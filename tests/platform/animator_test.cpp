/*
 * Builds an Animator from a small JSON controller and checks how triggers, parameters and elapsed
 * time move its layers between states, and which picture ends up on the SpriteRenderer. The
 * fixture prepares the controller, the object and its two components before each test. A test then
 * typically changes a parameter, calls evaluate with a step in seconds and reads the state back.
 * Parameter changes wait for the next evaluate, while play and a change of layer weight are
 * expected to show at once. Further tests cover refused controllers and templates that name a
 * shared one.
 */
#include <memory>

#include <nlohmann/json.hpp>

#include "EngineFixture.h"
#include "platform/core/Template.h"
#include "platform/render/Animator.h"
#include "platform/render/SpriteRenderer.h"

using namespace platform;

namespace {

// A runner-like controller: run, jump on a trigger, fall by a float, land by a bool, a
// one-shot hurt state that must finish, and an attack layer over the base.
const char* kRunner = R"({
  "name": "Runner",
  "parameters": [
    { "name": "Jump", "type": "trigger" }, { "name": "Hurt", "type": "trigger" },
    { "name": "Land", "type": "bool", "default": true }, { "name": "VelocityV", "type": "float" },
    { "name": "Lives", "type": "int", "default": 3 }
  ],
  "layers": [
    { "name": "Base", "entry": "IdleRunBlend",
      "states": [
        { "name": "IdleRunBlend", "tag": "Ground", "frames": ["run_0", "run_1", "run_2"], "fps": 10 },
        { "name": "Jump", "tag": "Air", "pose": "jump" },
        { "name": "Fall", "tag": "Air", "pose": "fall" },
        { "name": "Hurt", "tag": "Ground", "length": 0.5, "loop": false, "pose": "hurt" },
        { "name": "Dead", "pose": "dead" }
      ],
      "transitions": [
        { "from": "IdleRunBlend", "to": "Jump", "conditions": [ { "parameter": "Jump" } ] },
        { "from": "Jump", "to": "Fall",
          "conditions": [ { "parameter": "VelocityV", "mode": "less", "value": -3 } ] },
        { "from": "Fall", "to": "IdleRunBlend", "conditions": [ { "parameter": "Land" } ] },
        { "from": "IdleRunBlend", "to": "Hurt", "conditions": [ { "parameter": "Hurt" } ] },
        { "from": "Hurt", "to": "IdleRunBlend", "exitTime": 1 },
        { "from": "Any", "to": "Dead",
          "conditions": [ { "parameter": "Lives", "mode": "equals", "value": 0 } ] }
      ] },
    { "name": "Attack", "weight": 0, "entry": "None",
      "states": [ { "name": "None" }, { "name": "Bite", "frames": ["bite_0", "bite_1"], "fps": 10 } ] }
  ]
})";

class AnimatorTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        controller = AnimatorController::parse(nlohmann::json::parse(kRunner));
        // On a refused controller this leaves SetUp, and GoogleTest then skips the test body, so
        // no test runs with the null pointers below.
        ASSERT_NE(controller, nullptr);
        go = GameObject::create("Runner");
        sprite = go->addComponent<SpriteRenderer>();
        anim = go->addComponent<Animator>();
        // Enters each layer's entry state and shows its first picture straight away; the first
        // test relies on this, as it reads both without an evaluate.
        anim->setController(controller);
    }
    std::shared_ptr<const AnimatorController> controller;
    GameObject* go = nullptr;
    SpriteRenderer* sprite = nullptr;
    Animator* anim = nullptr;
};

}  // namespace

TEST_F(AnimatorTest, StartsInTheEntryStateWithDefaultValues) {
    EXPECT_EQ(anim->currentStateName(), "IdleRunBlend");
    // Layer 1 is the attack layer. Its entry state has no frames and its weight is 0, so the
    // picture checked below has to come from the base layer.
    EXPECT_EQ(anim->currentStateName(1), "None");
    EXPECT_TRUE(anim->getBool("Land"));
    EXPECT_EQ(anim->getInteger("Lives"), 3);
    EXPECT_EQ(sprite->sprite, "run_0");
}

TEST_F(AnimatorTest, TransitionsByTriggerFloatAndBool) {
    // Land defaults to true, which would let Fall go back to IdleRunBlend on the very next step.
    // Lowering it first makes Fall a state that can be observed.
    anim->setBool("Land", false);
    anim->evaluate(0.01f);
    EXPECT_TRUE(anim->isInState("IdleRunBlend"));  // nothing asked yet

    anim->setTrigger("Jump");
    anim->evaluate(0.01f);
    EXPECT_TRUE(anim->isInState("Jump"));

    // The condition is "less than -3": -2 leaves the animator in Jump, and -4 below lets it fall.
    anim->setFloat("VelocityV", -2);
    anim->evaluate(0.01f);
    EXPECT_TRUE(anim->isInState("Jump"));  // not below the threshold yet
    anim->setFloat("VelocityV", -4);
    anim->evaluate(0.01f);
    EXPECT_TRUE(anim->isInState("Fall"));

    // Land is still false and Lives is still 3, so neither the way back to the ground nor the one
    // from Any to Dead is open.
    anim->evaluate(0.01f);
    EXPECT_TRUE(anim->isInState("Fall"));
    anim->setBool("Land", true);
    anim->evaluate(0.01f);
    EXPECT_TRUE(anim->isInState("IdleRunBlend"));
}

TEST_F(AnimatorTest, ATriggerIsConsumedByTheTransitionItFires) {
    anim->setTrigger("Jump");
    EXPECT_TRUE(anim->isTriggerSet("Jump"));
    anim->evaluate(0.01f);
    EXPECT_TRUE(anim->isInState("Jump"));
    EXPECT_FALSE(anim->isTriggerSet("Jump"));

    // A trigger no transition uses stays set until one does, or until it is reset.
    anim->setTrigger("Hurt");
    // The animator is in Jump here, and the one transition that reads Hurt starts from
    // IdleRunBlend, so this step cannot use the trigger up.
    anim->evaluate(0.01f);
    EXPECT_TRUE(anim->isTriggerSet("Hurt"));
    // Must come before the return to IdleRunBlend: a Hurt trigger still set there would fire on
    // the next evaluate and the last check would find the Hurt state.
    anim->resetTrigger("Hurt");
    anim->play("IdleRunBlend");
    anim->evaluate(0.01f);
    EXPECT_TRUE(anim->isInState("IdleRunBlend"));
}

TEST_F(AnimatorTest, ExitTimeHoldsAStateUntilItFinishes) {
    anim->setTrigger("Hurt");
    anim->evaluate(0.01f);
    ASSERT_TRUE(anim->isInState("Hurt"));
    // Hurt lasts 0.5 s and its clock starts at zero on entry, so the step that fired the
    // transition does not count: 0.4 / 0.5 gives the 0.8 checked below.
    anim->evaluate(0.4f);
    EXPECT_TRUE(anim->isInState("Hurt"));
    EXPECT_NEAR(anim->normalizedTime(), 0.8f, 1e-5);
    // 0.4 + 0.11 = 0.51 s passes the full length, which is exit time 1. That transition has no
    // conditions, so time alone opens it.
    anim->evaluate(0.11f);
    EXPECT_TRUE(anim->isInState("IdleRunBlend"));
}

TEST_F(AnimatorTest, AnyStateTransitionsAndIntegerConditions) {
    anim->setTrigger("Jump");
    anim->evaluate(0.01f);
    // None of Jump's own transitions reads Lives, so reaching Dead from here proves that the one
    // from Any applies.
    anim->setInteger("Lives", 0);
    anim->evaluate(0.01f);
    EXPECT_TRUE(anim->isInState("Dead"));
    anim->evaluate(0.01f);
    EXPECT_TRUE(anim->isInState("Dead"));            // does not re-enter itself
    // Dead declares no length, and its normalized time is then expected to equal the seconds spent
    // in it. A second entry would have put it back to 0.
    EXPECT_FLOAT_EQ(anim->normalizedTime(), 0.01f);  // entered once, one step ago
}

TEST_F(AnimatorTest, StateTagQueries) {
    struct Case {
        const char* state;
        const char* tag;
    };
    const Case cases[] = {{"IdleRunBlend", "Ground"},
                          {"Jump", "Air"},
                          {"Fall", "Air"},
                          {"Hurt", "Ground"},
                          {"Dead", ""}};
    for (const Case& k : cases) {
        // No evaluate follows, so play has to switch the state, and with it the tag, immediately.
        anim->play(k.state);
        // Dead declares no tag in the controller; the query must still answer for it.
        EXPECT_EQ(anim->currentStateTag(), k.tag) << k.state;
        EXPECT_TRUE(anim->hasTag(k.tag)) << k.state;
    }
    EXPECT_FALSE(anim->hasTag("Ground", 5));  // no such layer
}

TEST_F(AnimatorTest, LayerWeightsChooseWhatIsShown) {
    EXPECT_EQ(anim->layerIndex("Attack"), 1);
    EXPECT_EQ(anim->layerWeight(1), 0.0f);
    // Bite starts on layer 1 while the weight is 0: the state changes, but the picture stays that
    // of the base layer.
    anim->play("Bite", 1);
    EXPECT_EQ(sprite->sprite, "run_0");  // the attack layer has no weight yet
    // Changing the weight picks the shown picture again on its own, without an evaluate; the same
    // holds when it drops back to 0 below.
    anim->setLayerWeight(1, 1);
    EXPECT_EQ(anim->layerWeight(1), 1.0f);
    EXPECT_EQ(sprite->sprite, "bite_0");
    anim->setLayerWeight(1, 7);  // clamped
    EXPECT_EQ(anim->layerWeight(1), 1.0f);
    anim->setLayerWeight(1, 0);
    EXPECT_EQ(sprite->sprite, "run_0");
}

TEST_F(AnimatorTest, FrameSequencesAdvanceWithTheFrameLoop) {
    engine->run(7);  // 7/60 s at 10 frames per second: the second picture
    EXPECT_EQ(sprite->sprite, "run_1");
    // 19/60 s at 10 pictures per second is position 3.17, and picture 3 of a three-picture loop is
    // picture 0.
    engine->run(12);  // 19/60 s: wrapped to the first picture again
    EXPECT_EQ(sprite->sprite, "run_0");
    // With the time scale at 0, frames add no animation time. Had these ten counted, 29/60 s would
    // be position 4.83, which wraps to run_1.
    Time::setTimeScale(0);
    engine->run(10);
    EXPECT_EQ(sprite->sprite, "run_0");
}

TEST_F(AnimatorTest, UnknownNamesChangeNothing) {
    Log::setCapture(true);
    Log::clearCaptured();
    anim->setTrigger("Nope");
    // The name is known but has another type. The call must not set the trigger by accident, which
    // is checked below.
    anim->setFloat("Jump", 1);  // exists, but is a trigger
    anim->play("Nowhere");
    EXPECT_TRUE(anim->isInState("IdleRunBlend"));
    EXPECT_FALSE(anim->isTriggerSet("Jump"));
    EXPECT_NE(Log::captured().find("no trigger parameter \"Nope\""), std::string::npos);
    Log::setCapture(false);
}

TEST_F(AnimatorTest, IfDefinedSettersSkipUnknownNamesSilentlyAndStillCheckTheType) {
    Log::setCapture(true);
    Log::clearCaptured();
    anim->setTriggerIfDefined("Nope");
    anim->setBoolIfDefined("Nope", true);
    anim->setFloatIfDefined("Nope", 1);
    anim->resetTriggerIfDefined("Nope");
    // Checked before any defined name is used, so the four calls above are the only ones that
    // could have logged something.
    EXPECT_EQ(Log::captured(), "");
    anim->setTriggerIfDefined("Jump");
    EXPECT_TRUE(anim->isTriggerSet("Jump"));
    anim->resetTriggerIfDefined("Jump");
    EXPECT_FALSE(anim->isTriggerSet("Jump"));
    // Also prepares the type check further down: with Land false, a float 1 wrongly stored there
    // could show up as true.
    anim->setBoolIfDefined("Land", false);
    EXPECT_FALSE(anim->getBool("Land"));
    anim->setFloatIfDefined("VelocityV", -4);
    EXPECT_EQ(anim->getFloat("VelocityV"), -4);
    anim->setFloatIfDefined("Land", 1);  // defined, but a bool: warned about as setFloat does
    EXPECT_FALSE(anim->getBool("Land"));
    EXPECT_NE(Log::captured().find("no float parameter \"Land\""), std::string::npos);
    Log::setCapture(false);
}

TEST(AnimatorControllerTest, RejectsMalformedControllers) {
    Log::setQuiet(true);
    // Each text is valid JSON, so the null must come from the controller's own checks. In order:
    // no layers, a layer without states, an entry naming no state, a transition with neither
    // condition nor exit time, a trigger with a comparison mode, and a condition on an undeclared
    // parameter.
    const char* bad[] = {
        R"({"layers": []})",
        R"({"layers": [{"states": []}]})",
        R"({"layers": [{"states": [{"name": "A"}], "entry": "B"}]})",
        R"({"layers": [{"states": [{"name": "A"}, {"name": "B"}],
            "transitions": [{"from": "A", "to": "B"}]}]})",
        R"({"parameters": [{"name": "T", "type": "trigger"}],
            "layers": [{"states": [{"name": "A"}, {"name": "B"}],
            "transitions": [{"from": "A", "to": "B",
                             "conditions": [{"parameter": "T", "mode": "greater"}]}]}]})",
        R"({"layers": [{"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A",
            "conditions": [{"parameter": "missing"}]}]}]})",
    };
    for (const char* text : bad)
        EXPECT_EQ(AnimatorController::parse(nlohmann::json::parse(text)), nullptr) << text;
}

TEST_F(AnimatorTest, TemplatesNameSharedControllers) {
    // The template refers to the controller and to both component types by name, so all three are
    // registered before it is instantiated.
    AnimatorController::add("Runner", controller);
    Animator::registerType();
    SpriteRenderer::registerType();
    // The additional pair of braces around each component and child makes nlohmann build an array
    // holding one object; with one pair fewer it would build the object itself.
    const nlohmann::json t = {
        {"name", "Zombie"},
        {"components", {{{"type", "Animator"}, {"controller", "Runner"}, {"target", "Body"}}}},
        {"children", {{{"name", "Body"}, {"components", {{{"type", "SpriteRenderer"}}}}}}}};
    GameObject* z = Templates::instantiate(t);
    ASSERT_NE(z, nullptr);
    auto* a = z->getComponent<Animator>();
    // Comparing pointers shows that the instance uses the registered controller itself and not a
    // copy.
    EXPECT_EQ(a->controller(), controller.get());
    // The animator sits on the root, but its target names the child, so the first picture has to
    // appear on the child's renderer.
    EXPECT_EQ(z->findChild("Body")->getComponent<SpriteRenderer>()->sprite, "run_0");
    // The library is static and outlives the fixture; clearing it keeps the name from reaching
    // later tests.
    AnimatorController::clearLibrary();
}
