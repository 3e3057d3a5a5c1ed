#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "EngineFixture.h"
#include "platform/core/Template.h"
#include "platform/render/Animator.h"
#include "platform/render/Rig.h"

using namespace platform;

namespace {

// Run and jump on the base layer (the jump blends in over 0.2 s when "Soft" is set), a
// wave layer over it, a state without a pose, and events on the run cycle.
const char* kController = R"({
  "name": "Fixture",
  "parameters": [ { "name": "Jump", "type": "trigger" }, { "name": "Soft", "type": "trigger" },
                  { "name": "Stand", "type": "trigger" } ],
  "layers": [
    { "name": "Base", "entry": "Run",
      "states": [
        { "name": "Run", "pose": "run", "length": 1,
          "events": [ { "time": 0.5, "call": "Step" }, { "time": 0, "call": "Begin" } ] },
        { "name": "Jump", "pose": "jump", "length": 0.5, "loop": false },
        { "name": "Stand" } ],
      "transitions": [
        { "from": "Run", "to": "Jump", "conditions": [ { "parameter": "Jump" } ] },
        { "from": "Run", "to": "Jump", "duration": 0.2, "conditions": [ { "parameter": "Soft" } ] },
        { "from": "Any", "to": "Stand", "conditions": [ { "parameter": "Stand" } ] } ] },
    { "name": "Wave", "weight": 0, "entry": "Wave",
      "states": [ { "name": "Wave", "pose": "wave", "length": 1 } ] } ]
})";

// Keys are absolute local values; the run cycle keys only the torso's position and
// rotation and the arm's rotation.
const char* kPoses = R"({
  "name": "Poses Fixture",
  "poses": {
    "run": { "length": 0.5, "loop": true,
             "parts": { "Torso": [ { "t": 0, "pos": [0, 0.8], "rot": 4 },
                                   { "t": 0.25, "pos": [0, 0.9], "rot": -2 },
                                   { "t": 0.5, "pos": [0, 0.8], "rot": 4 } ],
                        "Torso/Arm": [ { "t": 0, "rot": 40 }, { "t": 0.25, "rot": -40 },
                                       { "t": 0.5, "rot": 40 } ],
                        "*/Leg": [ { "t": 0, "rot": 20 }, { "t": 0.5, "rot": -20 } ] } },
    "jump": { "length": 0.4, "loop": false,
              "parts": { "Torso": [ { "t": 0, "pos": [0, 1.0], "rot": 0, "scale": [1, 1] },
                                    { "t": 0.4, "pos": [0, 1.2], "rot": -10, "scale": [0.8, 1.2] } ],
                         "Torso/Arm": [ { "t": 0, "rot": 120 } ] } },
    "wave": { "length": 1, "parts": { "Torso/Arm": [ { "t": 0, "rot": 90 } ] } } } })";

struct Expect {
    const char* part;
    float x, y, rot, sx, sy;
};

class RigTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Animator::forcePresenting(true);
        controller = AnimatorController::parse(nlohmann::json::parse(kController));
        ASSERT_NE(controller, nullptr);
        set = Rig::parse(kPoses, "Poses Fixture");
        ASSERT_NE(set, nullptr);
        form = GameObject::create("Normal");
        torso = part("Torso", form, {0, 0.7f, 0}, 0);
        arm = part("Arm", torso, {0.2f, 0.3f, -0.1f}, 10);
        look1 = part("Look 1", form, {0, 0, 0}, 0);
        look2 = part("Look 2", form, {0, 0, 0}, 0);
        leg1 = part("Leg", look1, {0, -0.5f, 0}, -7);
        leg2 = part("Leg", look2, {0, -0.5f, 0}, -7);
        anim = form->addComponent<Animator>();
        anim->setController(controller);
        rig = form->addComponent<Rig>();
        rig->setPoseSet(set);
        rig->prepare();
    }
    void TearDown() override {
        Animator::resetPresenting();
        EngineTest::TearDown();
    }
    static GameObject* part(const char* name, GameObject* parent, Vec3 pos, float rot) {
        GameObject* g = GameObject::create(name);
        g->setParent(parent, false);
        g->transform().setLocalPosition(pos);
        g->transform().setLocalEulerAngles({0, 0, rot});
        return g;
    }
    void step(float seconds) {
        anim->evaluate(seconds);
        rig->apply();
    }
    void expectParts(std::initializer_list<Expect> table) {
        for (const Expect& e : table) {
            GameObject* g = form->findChild(e.part);
            ASSERT_NE(g, nullptr) << e.part;
            const Transform& t = g->transform();
            EXPECT_NEAR(t.localPosition().x, e.x, 1e-4f) << e.part;
            EXPECT_NEAR(t.localPosition().y, e.y, 1e-4f) << e.part;
            EXPECT_NEAR(t.localEulerAngles().z, e.rot, 1e-3f) << e.part;
            EXPECT_NEAR(t.localScale().x, e.sx, 1e-4f) << e.part;
            EXPECT_NEAR(t.localScale().y, e.sy, 1e-4f) << e.part;
        }
    }

    std::shared_ptr<const AnimatorController> controller;
    std::shared_ptr<const Rig::PoseSet> set;
    GameObject *form = nullptr, *torso = nullptr, *arm = nullptr, *look1 = nullptr,
               *look2 = nullptr, *leg1 = nullptr, *leg2 = nullptr;
    Animator* anim = nullptr;
    Rig* rig = nullptr;
};

TEST_F(RigTest, PosesThePartsAtTwoStates) {
    // Run at normalized 0.375 of its 1 s state: 0.1875 s into the 0.5 s cycle.
    step(0.375f);
    expectParts({{"Torso", 0, 0.875f, -0.5f, 1, 1},
                 {"Torso/Arm", 0.2f, 0.3f, -20, 1, 1},  // position not keyed: rest
                 {"Look 1/Leg", 0, -0.5f, 5, 1, 1},     // 0.1875 of 0.5: 20 - 40 * 0.375
                 {"Look 2/Leg", 0, -0.5f, 5, 1, 1}});
    // Jump: 0.25 s of its 0.5 s state is normalized 0.5, 0.2 s into the 0.4 s pose.
    anim->setTrigger("Jump");
    step(0.0f);
    step(0.25f);
    ASSERT_TRUE(anim->isInState("Jump"));
    expectParts({{"Torso", 0, 1.1f, -5, 0.9f, 1.1f},
                 {"Torso/Arm", 0.2f, 0.3f, 120, 1, 1},
                 {"Look 1/Leg", 0, -0.5f, -7, 1, 1}});  // not keyed by the jump: its rest
    // A one-shot pose holds its last key past its length.
    step(1.0f);
    expectParts({{"Torso", 0, 1.2f, -10, 0.8f, 1.2f}});
}

TEST_F(RigTest, StarPathsPoseThePartUnderEveryChild) {
    step(1.0f);  // normalized 1: 0.5 s, one whole cycle: the first key
    EXPECT_NEAR(leg1->transform().localEulerAngles().z, 20, 1e-3f);
    EXPECT_NEAR(leg2->transform().localEulerAngles().z, 20, 1e-3f);
    step(0.125f);  // 0.0625 s into the next cycle
    EXPECT_NEAR(leg1->transform().localEulerAngles().z, 15, 1e-3f);
    EXPECT_NEAR(leg2->transform().localEulerAngles().z, 15, 1e-3f);
    EXPECT_EQ(rig->partCount(), 4u);  // torso, arm and both legs
}

TEST_F(RigTest, LoopingPosesWrapAndOneShotsHold) {
    step(0.1875f);
    const float once = torso->transform().localPosition().y;
    step(1.0f);  // two cycles later: the same place in the cycle
    EXPECT_NEAR(torso->transform().localPosition().y, once, 1e-4f);
}

TEST_F(RigTest, LayersBlendByTheirWeight) {
    step(0.0f);  // run at 0: arm at 40
    EXPECT_NEAR(arm->transform().localEulerAngles().z, 40, 1e-3f);
    anim->setLayerWeight(1, 0.5f);
    step(0.0f);  // half way from the run's 40 to the wave's 90
    EXPECT_NEAR(arm->transform().localEulerAngles().z, 65, 1e-3f);
    // The wave keys only the arm: the torso keeps the run's values under it.
    EXPECT_NEAR(torso->transform().localPosition().y, 0.8f, 1e-4f);
    anim->setLayerWeight(1, 1);
    step(0.0f);
    EXPECT_NEAR(arm->transform().localEulerAngles().z, 90, 1e-3f);
}

TEST_F(RigTest, TransitionsBlendOverTheirDuration) {
    anim->setTrigger("Soft");
    step(0.0f);  // the blend begins
    ASSERT_TRUE(anim->isInTransition());
    step(0.1f);  // half of 0.2 s: the run's arm at 24, the jump's at 120
    EXPECT_NEAR(anim->transitionProgress(0), 0.5f, 1e-5f);
    EXPECT_NEAR(arm->transform().localEulerAngles().z, 72, 1e-3f);
    step(0.1f);
    EXPECT_FALSE(anim->isInTransition());
    EXPECT_NEAR(arm->transform().localEulerAngles().z, 120, 1e-3f);
}

TEST_F(RigTest, AStateWithoutAPoseShowsTheRestPose) {
    step(0.1f);
    anim->setTrigger("Stand");
    step(0.0f);
    ASSERT_TRUE(anim->isInState("Stand"));
    expectParts({{"Torso", 0, 0.7f, 0, 1, 1}, {"Torso/Arm", 0.2f, 0.3f, 10, 1, 1}});
    EXPECT_NEAR(arm->transform().localPosition().z, -0.1f, 1e-6f);  // depth is never posed
}

TEST_F(RigTest, BadPoseFilesAreRefusedWithALine) {
    Log::setCapture(true);
    Log::clearCaptured();
    const std::string deep = std::string(40, '[') + std::string(40, ']');
    const char* cases[] = {
        "{ not json",
        "[1, 2]",
        R"({ "poses": { "run": { "length": 0 } } })",
        R"({ "poses": { "run": { "parts": { "Torso": [ { "t": 0, "rot": "x" } ] } } } })",
        R"({ "poses": { "run": { "parts": { "Torso": [ { "pos": [1] } ] } } } })",
    };
    for (const char* c : cases) {
        Log::clearCaptured();
        EXPECT_EQ(Rig::parse(c, "Poses Bad"), nullptr) << c;
        EXPECT_NE(Log::captured().find("pose file \"Poses Bad\""), std::string::npos) << c;
    }
    EXPECT_EQ(Rig::parse(R"({ "poses": )" + deep + "}", "Poses Bad"), nullptr);
    EXPECT_NE(Log::captured().find("deeper"), std::string::npos);
    Log::setCapture(false);

    // A rig whose file is bad keeps the rest pose.
    rig->setPoseSet(nullptr);
    rig->prepare();
    step(0.3f);
    expectParts({{"Torso", 0, 0.7f, 0, 1, 1}});
}

TEST_F(RigTest, PoseFilesComeFromTheTextSourceOnce) {
    int asked = 0;
    const std::string text = kPoses;
    Rig::clearPoseSets();
    Rig::setTextSource([&](std::string_view name) -> const std::string* {
        ++asked;
        return name == "Poses Fixture" ? &text : nullptr;
    });
    auto a = Rig::poseSet("Poses Fixture");
    auto b = Rig::poseSet("Poses Fixture");
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(a, b);  // parsed once, shared
    EXPECT_EQ(Rig::poseSet("Poses Missing"), nullptr);
    EXPECT_EQ(asked, 3);
    Rig::setTextSource(nullptr);
    Rig::clearPoseSets();
}

// Records the operations the animator's events call on its object.
class EventSink : public Component {
public:
    PLATFORM_COMPONENT(EventSink, Component)
    std::vector<std::string> calls;
    void awake() override {
        onMessage("Step", std::function<void()>([this] { calls.push_back("Step"); }));
        onMessage("Begin", std::function<void()>([this] { calls.push_back("Begin"); }));
    }
};

TEST_F(RigTest, StateEventsCallTheirOperationOncePerCycle) {
    EventSink* sink = form->addComponent<EventSink>();
    step(0.25f);  // entering the run: its event at 0
    EXPECT_EQ(sink->calls, (std::vector<std::string>{"Begin"}));
    step(0.25f);  // reaches 0.5
    step(0.25f);
    EXPECT_EQ(sink->calls, (std::vector<std::string>{"Begin", "Step"}));
    step(0.5f);   // past 1.0 (the next cycle's start) and on to 1.25
    step(0.25f);  // 1.5: the second step
    EXPECT_EQ(sink->calls, (std::vector<std::string>{"Begin", "Step", "Begin", "Step"}));
    // Without pictures nothing is called.
    Animator::forcePresenting(false);
    step(1.0f);
    EXPECT_EQ(sink->calls.size(), 4u);
}

TEST_F(RigTest, WithoutPicturesTheRigSwitchesItselfOff) {
    Animator::forcePresenting(false);
    GameObject* other = GameObject::create("Other");
    GameObject* t = part("Torso", other, {0, 0.7f, 0}, 0);
    other->addComponent<Animator>()->setController(controller);
    Rig* r = other->addComponent<Rig>();
    EXPECT_FALSE(r->enabled());
    engine->frame();
    EXPECT_NEAR(t->transform().localPosition().y, 0.7f, 1e-6f);
}

TEST_F(RigTest, ControllerEventsOutsideTheStateAreRefused) {
    Log::setCapture(true);
    const auto bad = nlohmann::json::parse(R"({ "name": "Bad", "layers": [ { "states": [
        { "name": "A", "events": [ { "time": 1.5, "call": "Step" } ] } ] } ] })");
    EXPECT_EQ(AnimatorController::parse(bad), nullptr);
    EXPECT_NE(Log::captured().find("event"), std::string::npos);
    Log::setCapture(false);
}

}  // namespace
