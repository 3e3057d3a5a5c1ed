/*
 * Drives the engine one frame at a time and checks what its objects and components did. Most tests
 * build a small tree, attach Journal components that write "label.step" lines into the fixture's
 * log, call engine->frame() or engine->run(n), and compare the log with the exact sequence
 * expected. Destruction is only a request until a frame has run, so tests hold Ref handles across
 * frame() to see when an object goes. Static members such as Manager::instance and
 * FreeCounter::freed outlive a single test, so the tests that use them set or reset them.
 */
#include <algorithm>

#include "EngineFixture.h"
#include "platform/core/Routine.h"
#include "platform/core/SingleInstance.h"
#include "tests/support/ScopedInstance.h"

using namespace platform;

namespace {

// Writes its line before it waits. With frames = 2 the first note lands inside startRoutine, the
// second at the end of the next frame, and the routine is then suspended in its second wait. It
// holds a raw Journal pointer, so the component must still exist at each resume that writes.
Routine noteEachFrame(Journal* j, int frames) {
    for (int i = 0; i < frames; ++i) {
        j->note("routine");
        co_await wait::nextFrame();
    }
}

// Keeps the order of the remaining lines. The match is on any part of a line, label included, so a
// label containing "late" would be dropped along with the late steps; an empty sub matches every
// line and returns nothing.
std::vector<std::string> without(const std::vector<std::string>& v, const std::string& sub) {
    std::vector<std::string> out;
    for (auto& s : v)
        if (s.find(sub) == std::string::npos)
            out.push_back(s);
    return out;
}

}  // namespace

TEST_F(EngineTest, LifecycleRunsAwakeEnableStartThenFrameSteps) {
    GameObject* go = GameObject::create("A");
    go->addComponent<Journal>(&log, "a");
    EXPECT_EQ(log,
              (std::vector<std::string>{"a.awake", "a.enable"}));  // at creation, before any frame
    // Start waits for this first frame and runs just before the component's first update.
    engine->frame();
    EXPECT_EQ(log,
              (std::vector<std::string>{"a.awake", "a.enable", "a.start", "a.update", "a.late"}));
}

TEST_F(EngineTest, FrameOrderIsStepsAfterStepsRoutinesThenDestruction) {
    GameObject* go = GameObject::create("A");
    auto* a = go->addComponent<Journal>(&log, "a");
    GameObject::create("B")->addComponent<Journal>(&log, "b");
    engine->frame();
    // Drops the awake, enable and start lines, so the comparison below covers one ordinary frame.
    log.clear();

    a->startRoutine(noteEachFrame(a, 2));  // first step runs at once
    // Only marks the object: a still takes its frame steps and its routine still resumes before
    // disable and destroy are called.
    GameObject::destroy(go);
    engine->frame();
    // Both frame steps, both after-frame steps, then the routine resumes at the end of the
    // frame, then a's destruction.
    EXPECT_EQ(log, (std::vector<std::string>{"a.routine", "a.update", "b.update", "a.late",
                                             "b.late", "a.routine", "a.disable", "a.destroy"}));
}

TEST_F(EngineTest, AfterFrameStepsRunInRegisteredOrder) {
    // Created in the reverse of the order they must run in.
    GameObject::create("Saves")->addComponent<Journal>(&log, "saves", 1000);
    GameObject::create("Recorder")->addComponent<Journal>(&log, "recorder", 200);
    GameObject::create("Camera")->addComponent<Journal>(&log, "camera", 100);
    GameObject::create("Plain")->addComponent<Journal>(&log, "plain", 0);
    engine->frame();
    // The order number is checked on the after-frame steps alone, so the lines of the other steps
    // are left out.
    std::vector<std::string> late;
    for (auto& s : log)
        if (s.ends_with(".late"))
            late.push_back(s);
    EXPECT_EQ(late, (std::vector<std::string>{"plain.late", "camera.late", "recorder.late",
                                              "saves.late"}));
}

// Each switch off and on takes the component out of its step list and puts it back. A second entry
// left behind by any of the six round trips would show up as a count above 1.
TEST_F(EngineTest, AnOrderedComponentSwitchedOffAndOnStepsOnceAFrame) {
    GameObject* go = GameObject::create("Camera");
    auto* camera = go->addComponent<Journal>(&log, "camera", 100);
    engine->frame();
    // By the component and by its object, several times between two frames.
    for (int i = 0; i < 3; ++i) {
        camera->setEnabled(false);
        camera->setEnabled(true);
        go->setActive(false);
        go->setActive(true);
    }
    log.clear();
    engine->frame();
    EXPECT_EQ(std::count(log.begin(), log.end(), "camera.late"), 1);
    GameObject::destroy(go);
    engine->frame();
    log.clear();
    // Uses the same order number, 100, as the camera just destroyed, so the new component has to
    // register cleanly where the old one used to be.
    GameObject::create("Plain")->addComponent<Journal>(&log, "plain", 100);
    engine->frame();
    EXPECT_EQ(std::count(log.begin(), log.end(), "plain.late"), 1);
}

TEST_F(EngineTest, ObjectsCreatedDuringAFrameStartOnTheNextFrame) {
    struct Spawner : Component {
        PLATFORM_COMPONENT(Spawner, Component)
        std::vector<std::string>* log = nullptr;
        // Limits the spawner to one object; without it the second frame would create another
        // "Late" and add its awake and enable lines to the log.
        bool done = false;
        void update() override {
            if (done)
                return;
            done = true;
            GameObject::create("Late")->addComponent<Journal>(log, "late");
        }
    };
    // The pointer is set after addComponent returns, which is early enough because only update()
    // reads it and that waits for a frame.
    GameObject::create("S")->addComponent<Spawner>()->log = &log;
    engine->frame();
    // Creation inside update() still wakes and enables the new component on the spot, but the
    // frame in progress gives it neither start nor any step.
    EXPECT_EQ(log, (std::vector<std::string>{"late.awake", "late.enable"}));
    engine->frame();
    EXPECT_EQ(log, (std::vector<std::string>{"late.awake", "late.enable", "late.start",
                                             "late.update", "late.late"}));
}

TEST_F(EngineTest, DestroyingAParentTakesEffectAtEndOfFrameForTheWholeTree) {
    GameObject* parent = GameObject::create("Parent");
    GameObject* child = GameObject::create("Child", parent);
    GameObject* grandchild = GameObject::create("Grandchild", child);
    parent->addComponent<Journal>(&log, "p");
    grandchild->addComponent<Journal>(&log, "g");
    // Handles are taken on each level of the tree and on a component, because one request on the
    // parent has to clear them together.
    Ref<GameObject> rp(parent), rc(child), rg(grandchild);
    Ref<Journal> rj(grandchild->getComponent<Journal>());
    engine->frame();
    log.clear();

    GameObject::destroy(parent);
    EXPECT_TRUE(rp && rc && rg && rj) << "still there until the end of the frame";
    EXPECT_TRUE(parent->destroying());
    engine->frame();
    EXPECT_FALSE(rp || rc || rg || rj);
    EXPECT_EQ(GameObject::find("Child"), nullptr);
    // Everything still stepped in the frame of the request, then went away with callbacks.
    auto tail = without(log, "update");
    // The step lines are removed because the doomed components still ran that frame. Sorting then
    // makes the check independent of whether parent or grandchild goes first; it also hides the
    // order of disable and destroy, which the frame order test covers.
    tail = without(tail, "late");
    std::sort(tail.begin(), tail.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"g.destroy", "g.disable", "p.destroy", "p.disable"}));
}

TEST_F(EngineTest, DestroyingOneComponentLeavesItsObject) {
    GameObject* go = GameObject::create("A");
    auto* j = go->addComponent<Journal>(&log, "a");
    Ref<Journal> ref(j);
    // Passing the component rather than its object limits the request to that component; the
    // object stays findable by name.
    GameObject::destroy(j);
    engine->frame();
    EXPECT_FALSE(ref);
    EXPECT_EQ(go->getComponent<Journal>(), nullptr);
    EXPECT_EQ(GameObject::find("A"), go);
}

TEST_F(EngineTest, DisablingAnObjectStopsItsAndItsChildrensSteps) {
    GameObject* parent = GameObject::create("P");
    GameObject* child = GameObject::create("C", parent);
    child->addComponent<Journal>(&log, "c");
    engine->frame();
    log.clear();
    parent->setActive(false);
    EXPECT_FALSE(child->activeInHierarchy());
    // The child's own switch is untouched; only the combined state through its parent has turned
    // off. That is why reactivating the parent is enough to bring the child back.
    EXPECT_TRUE(child->activeSelf());
    engine->frame();
    EXPECT_EQ(log, (std::vector<std::string>{"c.disable"}));
    parent->setActive(true);
    engine->frame();
    // No second "c.start" appears: start belongs to the first frame of a component's life, while
    // enable is repeated on each return.
    EXPECT_EQ(log, (std::vector<std::string>{"c.disable", "c.enable", "c.update", "c.late"}));
}

TEST_F(EngineTest, InactiveObjectWakesOnFirstActivation) {
    GameObject* go = GameObject::create("A");
    // Must come before addComponent, which would otherwise call awake and enable at once.
    go->setActive(false);
    go->addComponent<Journal>(&log, "a");
    engine->frame();
    EXPECT_TRUE(log.empty());
    go->setActive(true);
    // Both callbacks run inside setActive(true), with no frame in between.
    EXPECT_EQ(log, (std::vector<std::string>{"a.awake", "a.enable"}));
}

TEST_F(EngineTest, DelayedDestroyUsesGameTime) {
    GameObject* go = GameObject::create("A");
    Ref<GameObject> ref(go);
    GameObject::destroy(go, 0.5f);
    // At 1/60 s a frame, 0.5 s is 30 frames. After 29 frames about 0.483 s have passed and the
    // object remains; after 31 about 0.517 s have passed and it is gone. Stopping one frame short
    // and one frame past keeps rounding at the boundary from deciding the result.
    engine->run(29);
    EXPECT_TRUE(ref);
    engine->run(2);
    EXPECT_FALSE(ref);
}

TEST_F(EngineTest, MessagesReachEveryComponentThatHasTheOperation) {
    struct Listener : Component {
        PLATFORM_COMPONENT(Listener, Component)
        int calls = 0;
        int lastArg = 0;
        // Handlers are registered in awake, which runs during addComponent, so a message can be
        // sent straight after creation without a frame.
        void awake() override {
            onMessage("Update_Follower", [this](const std::any& a) {
                ++calls;
                // The pointer form of any_cast gives null instead of throwing when the argument is
                // not an int, so such a call is counted but leaves lastArg as it was.
                if (auto* v = std::any_cast<int>(&a))
                    lastArg = *v;
            });
        }
    };
    GameObject* go = GameObject::create("Pet");
    auto* a = go->addComponent<Listener>();
    auto* b = go->addComponent<Listener>();
    go->addComponent<Journal>();
    // True means at least one component had the operation. The Journal on the same object has no
    // such handler and does not spoil the result; with no handler at all, as on the next line, the
    // result is false.
    EXPECT_TRUE(go->sendMessage("Update_Follower", 7));
    EXPECT_FALSE(go->sendMessage("Remove_PowerUp"));
    EXPECT_EQ(a->calls + b->calls, 2);
    EXPECT_EQ(b->lastArg, 7);
}

TEST_F(EngineTest, InvokeCallsANamedOperationAfterGameTimeAndCanBeCancelled) {
    struct Jumper : Component {
        PLATFORM_COMPONENT(Jumper, Component)
        int ended = 0;
        void awake() override {
            onMessage("EndJump", [this] { ++ended; });
        }
    };
    auto* j = GameObject::create("Runner")->addComponent<Jumper>();
    engine->frame();
    j->invoke("EndJump", 0.25f);
    EXPECT_TRUE(j->isInvoking("EndJump"));
    // 0.25 s is 15 frames at 1/60 s: after 14 the call is still pending, and after 16 it has been
    // made once and is no longer listed as pending.
    engine->run(14);
    EXPECT_EQ(j->ended, 0);
    engine->run(2);
    EXPECT_EQ(j->ended, 1);
    EXPECT_FALSE(j->isInvoking("EndJump"));
    j->invoke("EndJump", 0.1f);
    j->cancelInvoke("EndJump");
    // 20 frames is well past the 6 that 0.1 s needs, so an uncancelled call would have raised the
    // count to 2.
    engine->run(20);
    EXPECT_EQ(j->ended, 1);
}

TEST_F(EngineTest, HandlesReadAbsentAfterDestructionAndNeverAliasANewObject) {
    Ref<GameObject> first(GameObject::create("First"));
    GameObject::destroy(first.get());
    engine->frame();
    GameObject* second = GameObject::create("Second");  // may reuse the slot
    EXPECT_FALSE(first);
    // The old handle must not resolve to the new object even if both had the same slot, so a slot
    // number alone does not identify an object.
    EXPECT_NE(first.get(), second);
}

TEST_F(EngineTest, FindsObjectsByNamePathAndTag) {
    GameObject* root = GameObject::create("Menu");
    GameObject* panel = GameObject::create("Panel", root);
    GameObject* button = GameObject::create("PlayButton", panel);
    button->setTag("Button");
    EXPECT_EQ(GameObject::find("PlayButton"), button);
    // A path given to find starts at the root's name, whereas findChild below starts under the
    // object it is called on and leaves that name out.
    EXPECT_EQ(GameObject::find("Menu/Panel/PlayButton"), button);
    EXPECT_EQ(root->findChild("Panel/PlayButton"), button);
    EXPECT_EQ(button->path(), "Menu/Panel/PlayButton");
    EXPECT_EQ(GameObject::findWithTag("Button"), button);
    panel->setActive(false);
    EXPECT_EQ(GameObject::find("PlayButton"), nullptr) << "only active objects are found";
    EXPECT_EQ(root->findChild("Panel/PlayButton"), button) << "child lookup sees inactive ones";
}

TEST_F(EngineTest, ChildIndexOperations) {
    GameObject* parent = GameObject::create("List");
    GameObject* a = GameObject::create("a", parent);
    GameObject* b = GameObject::create("b", parent);
    GameObject* c = GameObject::create("c", parent);
    // The order goes from a, b, c to b, c, a here, then to c, b, a once c is put first.
    a->setAsLastSibling();
    EXPECT_EQ(parent->child(0), b);
    EXPECT_EQ(parent->child(2), a);
    c->setAsFirstSibling();
    EXPECT_EQ(parent->child(0), c);
    // An index past the end is clamped to the last place, giving c, a, b, so b reports index 2.
    b->setSiblingIndex(99);
    EXPECT_EQ(parent->child(2), b);
    EXPECT_EQ(b->siblingIndex(), 2u);
}

TEST_F(EngineTest, WorldTransformsFollowTheParentChain) {
    GameObject* group = GameObject::create("CameraGroup");
    GameObject* cam = GameObject::create("Camera", group);
    group->transform().setPosition({10, 2, 0});
    cam->transform().setLocalPosition({1, 1, -10});
    // With no rotation or scale the offsets add up: (10, 2, 0) + (1, 1, -10) = (11, 3, -10).
    EXPECT_EQ(cam->transform().position(), (Vec3{11, 3, -10}));
    group->transform().setLocalScale({2, 2, 1});
    // The parent's scale stretches the child's offset but not the parent's own position: 10 + 2 *
    // 1 = 12.
    EXPECT_FLOAT_EQ(cam->transform().position().x, 12);
    group->transform().setLocalEulerAngles({0, 0, 90});
    // The scaled offset (2, 2) turned by 90 degrees about z becomes (-2, 2), so the camera lands
    // at 10 - 2 = 8 and 2 + 2 = 4.
    EXPECT_NEAR(cam->transform().position().x, 8, 1e-5);
    EXPECT_NEAR(cam->transform().position().y, 4, 1e-5);
    // Re-parenting keeps the world position by default.
    const Vec3 before = cam->transform().position();
    cam->setParent(nullptr);
    EXPECT_NEAR(cam->transform().position().x, before.x, 1e-5);
    EXPECT_NEAR(cam->transform().position().y, before.y, 1e-5);
    cam->setParent(group);
    // setPosition takes a world position, so the local one has to be worked out through the
    // group's rotation and scale as well as its offset.
    cam->transform().setPosition({0, 0, 0});
    EXPECT_NEAR(cam->transform().position().x, 0, 1e-5);
}

namespace {
struct WatchLog : TransformWatcher {
    std::vector<std::string> seen;
    // Stores the name of the object whose transform reports, so a test sees both how many reports
    // came and from whom.
    void transformChanged(Transform& t) override { seen.push_back(t.gameObject().name()); }
};
}  // namespace

// A watched transform reports its first change after each take: its own, an ancestor's, a
// reparent or its object's layer; a branch it left no longer reaches it.
TEST_F(EngineTest, AWatchedTransformReportsItsFirstChangeAfterEachTake) {
    GameObject* root = GameObject::create("Root");
    GameObject* mid = GameObject::create("Mid", root);
    GameObject* leaf = GameObject::create("Leaf", mid);
    GameObject* other = GameObject::create("Other");
    Transform& t = leaf->transform();
    WatchLog w;
    ASSERT_TRUE(t.watch(w));
    using Seen = std::vector<std::string>;
    root->transform().setPosition({1, 0, 0});
    root->transform().setPosition({2, 0, 0});
    EXPECT_EQ(w.seen, Seen{"Leaf"}) << "once until taken";
    // Re-arms the report. Without a take, the reparent below would be swallowed as part of the
    // change already reported.
    t.takeChange();
    mid->setParent(other);
    EXPECT_EQ(w.seen, (Seen{"Leaf", "Leaf"}));
    t.takeChange();
    // The change was taken just before, so the watcher is armed and silence here can only mean
    // that root no longer reaches the leaf.
    root->transform().setPosition({3, 0, 0});
    EXPECT_EQ(w.seen.size(), 2u) << "no longer above it";
    other->transform().setLocalScale({2, 2, 2});
    EXPECT_EQ(w.seen.size(), 3u);
    t.takeChange();
    leaf->setLayer(3);
    EXPECT_EQ(w.seen.size(), 4u);

    WatchLog second;
    EXPECT_FALSE(t.watch(second)) << "one watcher at a time";
    t.takeChange();
    ASSERT_TRUE(t.watch(w));  // counted: two watches now
    // The same watcher registered twice, so the first unwatch leaves one watch in place and
    // returns false; the next change is still reported.
    EXPECT_FALSE(t.unwatch(w));
    other->transform().setPosition({5, 0, 0});
    EXPECT_EQ(w.seen.size(), 5u);
    EXPECT_TRUE(t.unwatch(w)) << "the last watch goes with a change untaken";
    other->transform().setPosition({6, 0, 0});
    leaf->setLayer(4);
    EXPECT_EQ(w.seen.size(), 5u);
    EXPECT_TRUE(t.watch(second));
    // Also the last watch, yet it returns false: nothing has changed since this watch began, and
    // the changes made while nobody watched are not carried over to it.
    EXPECT_FALSE(t.unwatch(second));
}

namespace {
struct Manager : Component {
    PLATFORM_COMPONENT(Manager, Component)
    static inline Ref<Manager> instance;
    InstancePolicy policy = InstancePolicy::KeepFirst;
    // The policy has to come through the constructor because awake() reads it during addComponent;
    // setting the field afterwards would be too late.
    explicit Manager(InstancePolicy p) : policy(p) {}
    void awake() override { claimInstance(instance, this, policy); }
};
}  // namespace

TEST_F(EngineTest, SingleInstancePolicies) {
    struct Case {
        InstancePolicy policy;
        bool secondIsInstance;
        bool secondSurvives;
    };
    for (Case c : {Case{InstancePolicy::KeepFirstDestroyLater, false, false},
                   Case{InstancePolicy::KeepFirst, false, true},
                   Case{InstancePolicy::Overwrite, true, true}}) {
        // The reference is static and shared by the three cases, so each one starts from an empty
        // reference.
        Manager::instance.reset();
        auto* first = GameObject::create("First")->addComponent<Manager>(c.policy);
        GameObject* secondObj = GameObject::create("Second");
        auto* second = secondObj->addComponent<Manager>(c.policy);
        Ref<GameObject> secondRef(secondObj);
        // Gives a destruction requested by the policy its frame to happen; before it, the second
        // object would still be there under KeepFirstDestroyLater too.
        engine->frame();
        EXPECT_EQ(Manager::instance.get(), c.secondIsInstance ? second : first)
            << static_cast<int>(c.policy);
        EXPECT_EQ(static_cast<bool>(secondRef), c.secondSurvives) << static_cast<int>(c.policy);
        GameObject::destroy(first->gameObject());
        // Under KeepFirstDestroyLater the second object is already gone, so its handle must be
        // tested before it is used.
        if (secondRef)
            GameObject::destroy(secondRef.get());
        engine->frame();
        EXPECT_FALSE(Manager::instance) << "the reference reads absent once its object is gone";
    }
}

TEST_F(EngineTest, TypedLookupFindsDerivedComponents) {
    struct Follower : Component {
        PLATFORM_COMPONENT(Follower, Component)
    };
    struct Pet : Follower {
        PLATFORM_COMPONENT(Pet, Follower)
    };
    GameObject* go = GameObject::create("Dog");
    go->addComponent<Journal>();
    auto* pet = go->addComponent<Pet>();
    // A lookup by base type finds the derived component, and getComponents<Component> therefore
    // counts both the Journal and the Pet.
    EXPECT_EQ(go->getComponent<Follower>(), pet);
    EXPECT_EQ(go->getComponent<Pet>(), pet);
    EXPECT_EQ(go->getComponents<Component>().size(), 2u);
    GameObject* child = GameObject::create("Child", go);
    // The child has no Pet of its own, so the search has to climb to its parent. The children
    // lookup below likewise begins with the object itself.
    EXPECT_EQ(child->getComponentInParent<Pet>(), pet);
    EXPECT_EQ(go->getComponentInChildren<Journal>(), go->getComponent<Journal>());
}

namespace {
struct Hazard : Component {
    PLATFORM_COMPONENT(Hazard, Component)
};
struct Spikes : Hazard {
    PLATFORM_COMPONENT(Spikes, Hazard)
};
// Does not claim its instance on awake, so the reference stays empty until a test assigns it.
struct Absent : Component {
    PLATFORM_COMPONENT(Absent, Component)
    static inline Ref<Absent> instance;
};
}  // namespace

// One typed list of live components: derived types count, a disabled one leaves the list and
// comes back at the end when enabled again, inactive objects and other types never show.
TEST_F(EngineTest, LiveComponentsByTypeComeInTheOrderTheyCameAlive) {
    auto* a = GameObject::create("A")->addComponent<Hazard>();
    GameObject::create("Other")->addComponent<Journal>();
    auto* b = GameObject::create("B")->addComponent<Spikes>();
    auto* c = GameObject::create("C")->addComponent<Hazard>();
    GameObject* sleeping = GameObject::create("Sleeping");
    // Switched off before the component is added, so that Hazard never comes alive and never
    // enters the list.
    sleeping->setActive(false);
    sleeping->addComponent<Hazard>();
    EXPECT_EQ(engine->all<Hazard>(), (std::vector<Hazard*>{a, b, c}));
    EXPECT_EQ(engine->all<Spikes>(), (std::vector<Spikes*>{b}));
    // a was first in the list; after being disabled and enabled it follows c, because the order is
    // that of coming alive and not of creation.
    a->setEnabled(false);
    EXPECT_EQ(engine->all<Hazard>(), (std::vector<Hazard*>{b, c}));
    a->setEnabled(true);
    EXPECT_EQ(engine->all<Hazard>(), (std::vector<Hazard*>{b, c, a}));
    GameObject::destroy(b->gameObject());
    engine->frame();
    EXPECT_EQ(engine->all<Hazard>(), (std::vector<Hazard*>{c, a}));
}

namespace {
// Each writes "<label>.<step>" for the one step it overrides.
struct Stepper : Component {
    PLATFORM_COMPONENT(Stepper, Component)
    std::vector<std::string>* out = nullptr;
    std::string label;
    // Writes nothing while out is null. The phase test leaves such components in the scene, and
    // they are stepped in the same frames as the labelled ones.
    void note(const char* step) {
        if (out)
            out->push_back(label + "." + step);
    }
};
struct Walker : Stepper {
    PLATFORM_COMPONENT(Walker, Stepper)
    void update() override { note("update"); }
};
struct Trailer : Stepper {
    PLATFORM_COMPONENT(Trailer, Stepper)
    void lateUpdate() override { note("late"); }
};
struct Pusher : Stepper {
    PLATFORM_COMPONENT(Pusher, Stepper)
    void fixedUpdate() override { note("fixed"); }
};
// Overrides nothing itself and inherits the late step, so the phases worked out for it must
// include what its base overrides.
struct QuietTrailer : Trailer {
    PLATFORM_COMPONENT(QuietTrailer, Trailer)
};
// Without a type of its own: the engine cannot tell what it overrides and calls every step.
struct UntypedWalker : Walker {
    // If the engine went by Walker's type it would call update alone and this step would be
    // missed.
    void lateUpdate() override { note("late"); }
};
template <class T>
T* addStepper(const char* label, std::vector<std::string>* out) {
    // Awake has already run when out and label are set, which is harmless because these types
    // write only from frame steps.
    T* c = GameObject::create(label)->addComponent<T>();
    c->out = out;
    c->label = label;
    return c;
}
}  // namespace

// The engine calls only the steps a class overrides, in the order the components came alive.
TEST_F(EngineTest, AComponentTakesPartInTheStepsItsClassOverrides) {
    // Pairs each component with the phases expected of it: a class with no overrides gets 0 and
    // the untyped one gets every phase.
    const std::pair<Component*, unsigned> kinds[] = {
        {GameObject::create("J")->addComponent<Journal>(),
         Component::kUpdate | Component::kLateUpdate},
        {GameObject::create("S")->addComponent<Stepper>(), 0},
        {GameObject::create("W")->addComponent<Walker>(), Component::kUpdate},
        {GameObject::create("Q")->addComponent<QuietTrailer>(), Component::kLateUpdate},
        {GameObject::create("U")->addComponent<UntypedWalker>(), Component::kAllPhases},
    };
    for (const auto& [c, phases] : kinds)
        EXPECT_EQ(c->framePhases(), phases) << c->gameObject()->name();

    Walker* w1 = addStepper<Walker>("w1", &log);
    addStepper<Trailer>("t1", &log);
    addStepper<Pusher>("p1", &log);
    addStepper<Walker>("w2", &log);
    addStepper<UntypedWalker>("u1", &log);
    engine->frame();  // 1/60 s: no fixed step yet
    EXPECT_EQ(log, (std::vector<std::string>{"w1.update", "w2.update", "u1.update", "t1.late",
                                             "u1.late"}));
    log.clear();
    w1->setEnabled(false);
    w1->setEnabled(true);  // alive again, last in line
    // With this second frame the elapsed 2/60 s covers a fixed step, so "p1.fixed" appears, ahead
    // of the updates. w1 now comes after w2 and u1.
    engine->frame();
    EXPECT_EQ(log, (std::vector<std::string>{"p1.fixed", "w2.update", "u1.update", "w1.update",
                                             "t1.late", "u1.late"}));
}

// A needed manager that is missing is told once, not every frame.
TEST_F(EngineTest, AMissingManagerIsLoggedOnce) {
    Log::setCapture(true);
    // Drops lines captured earlier, which could otherwise be taken for this test's message.
    Log::clearCaptured();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(requireInstance(Absent::instance, "Absent", "nothing happens"), nullptr);
    auto* there = GameObject::create("There")->addComponent<Absent>();
    Absent::instance = there;
    EXPECT_EQ(requireInstance(Absent::instance, "Absent", "nothing happens"), there);
    const std::string& lines = Log::captured();
    const std::string line = "no Absent: nothing happens";
    EXPECT_NE(lines.find(line), std::string::npos) << lines;
    // The first and last occurrence being the same means there is exactly one. The check above is
    // needed first, since two failed searches would also compare equal.
    EXPECT_EQ(lines.find(line), lines.rfind(line)) << lines;
    // Capture and the instance are shared state, so both are put back for the tests that follow.
    Log::setCapture(false);
    Absent::instance.reset();
}

// A test's instance lasts for its scope; the reference before it comes back.
TEST_F(EngineTest, AScopedInstanceRestoresTheOneBefore) {
    auto* before = GameObject::create("Before")->addComponent<Manager>(InstancePolicy::Overwrite);
    auto* during = GameObject::create("During")->addComponent<Manager>(InstancePolicy::KeepFirst);
    // Sets the starting reference by hand, so the test does not depend on which of the two claimed
    // it on waking.
    Manager::instance = before;
    {
        ScopedInstance<Manager> scoped(during);
        EXPECT_EQ(Manager::instance.get(), during);
        // Empties the reference inside the scope, to show that leaving it restores what was there
        // before the scope rather than the last value set.
        scoped.set(nullptr);
        EXPECT_FALSE(Manager::instance);
    }
    EXPECT_EQ(Manager::instance.get(), before);
    Manager::instance.reset();
}

namespace {

// Counts its destructions, to see when a destroyed object's memory goes.
class FreeCounter : public Component {
public:
    PLATFORM_COMPONENT(FreeCounter, Component)
    static inline int freed = 0;
    // Counting in the destructor, not in a lifecycle callback, separates the moment the memory
    // goes from the earlier frame in which the object is destroyed.
    ~FreeCounter() override { ++freed; }
};

}  // namespace

TEST_F(EngineTest, ADestroyedTreeIsFreedAFewObjectsAFrameFromTheNextFrameOn) {
    FreeCounter::freed = 0;
    GameObject* block = GameObject::create("Block");
    block->addComponent<Journal>(&log, "b");
    constexpr int kParts = 100;
    for (int i = 0; i < kParts; ++i) {
        GameObject* part = GameObject::create("Part", block);
        part->addComponent<FreeCounter>();
        // Each part adds four objects to the count: the part, its counter, the piece and the
        // piece's counter. With the block and its Journal that makes 2 + 4 * 100 = 402, of which
        // 200 are counters.
        GameObject::create("Piece", part)->addComponent<FreeCounter>();
    }
    Ref<GameObject> rb(block);
    engine->frame();
    const size_t liveBefore = Object::liveCount();
    log.clear();

    GameObject::destroy(block);
    engine->frame();
    EXPECT_FALSE(rb);
    EXPECT_EQ(GameObject::find("Part"), nullptr);
    EXPECT_EQ(without(without(log, "update"), "late"),
              (std::vector<std::string>{"b.disable", "b.destroy"}));
    // Gone for everyone at once, slots included; only the memory waits.
    EXPECT_EQ(Object::liveCount(), liveBefore - (2 + 4 * kParts));
    EXPECT_EQ(FreeCounter::freed, 0) << "the destruction frame frees nothing";
    EXPECT_EQ(engine->destroyedAwaitingFree(), 2u + 4 * kParts);

    int frames = 0;
    int lastFreed = 0;
    // The limit of 100 frames ends the loop if the queue stops shrinking, so a failure is reported
    // instead of a hang.
    while (engine->destroyedAwaitingFree() > 0 && frames < 100) {
        engine->frame();
        ++frames;
        EXPECT_LE(FreeCounter::freed - lastFreed, 32) << "frame " << frames;
        lastFreed = FreeCounter::freed;
    }
    EXPECT_EQ(FreeCounter::freed, 2 * kParts);
    // With at most 32 counters freed in a frame, 200 of them need at least 7 frames.
    EXPECT_GT(frames, 5) << "spread over frames";
}

TEST_F(EngineTest, ObjectsMadeAfterADestructionTakeTheSlotsADeletionWouldHaveFreed) {
    // The destructors give slots back children first, then components, then the object; the
    // newest slot given back is the first one taken.
    GameObject* root = GameObject::create("Root");
    GameObject* child = GameObject::create("Child", root);
    Component* part = child->addComponent<FreeCounter>();
    // Read while the objects are alive, since the pointers must not be used once the tree is
    // destroyed.
    const uint32_t rootSlot = root->slot(), childSlot = child->slot(), partSlot = part->slot();
    engine->frame();
    GameObject::destroy(root);
    engine->frame();
    // The old objects are still waiting to be freed, so the slots below are handed out again
    // without waiting for their memory.
    ASSERT_GT(engine->destroyedAwaitingFree(), 0u);
    // Slots go back in the order part, child, root and are taken in reverse, so A gets root's, B
    // child's and C part's. C is an object in a component's former slot: both draw from the same
    // slots.
    EXPECT_EQ(GameObject::create("A")->slot(), rootSlot);
    EXPECT_EQ(GameObject::create("B")->slot(), childSlot);
    EXPECT_EQ(GameObject::create("C")->slot(), partSlot);
}

TEST_F(EngineTest, TheEngineFreesEveryDestroyedObjectWhenItGoes) {
    FreeCounter::freed = 0;
    GameObject* root = GameObject::create("Root");
    for (int i = 0; i < 50; ++i)
        GameObject::create("Part", root)->addComponent<FreeCounter>();
    engine->frame();
    GameObject::destroy(root);
    engine->frame();
    EXPECT_EQ(FreeCounter::freed, 0);
    // Empties the whole queue in one call, without the per-frame limit.
    engine->freeDestroyed();
    EXPECT_EQ(FreeCounter::freed, 50);
    EXPECT_EQ(engine->destroyedAwaitingFree(), 0u);

    GameObject* other = GameObject::create("Other");
    for (int i = 0; i < 10; ++i)
        GameObject::create("Part", other)->addComponent<FreeCounter>();
    engine->frame();
    GameObject::destroy(other);
    engine->frame();
    // The 10 new parts are still queued here, so destroying the engine has to free them. The
    // counter was not reset in between, hence 50 + 10 = 60.
    engine.reset();
    EXPECT_EQ(FreeCounter::freed, 60);
}
