/*
 * Checks how a character is dressed and what goes with him: skins, hats, shadow, step sounds and
 * drifting objects. BodyTest writes a small bundle of hat templates to a temporary folder, opens
 * it through a BundleStore, builds a model from inline JSON and runs Body::SetIndex as a routine;
 * results are read from the sprite renderers and the hat object. Another test walks the authored
 * content files and checks that the names in them agree. The remaining tests build a small engine
 * of their own, or call a static function directly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "audio/SoundManager.h"
#include "boot/AssetBundle_Manager.h"
#include "core/GameManager.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Template.h"
#include "platform/io/Assets.h"
#include "platform/io/Bundle.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/DisplayList.h"
#include "platform/render/SpriteRenderer.h"
#include "player/Body.h"
#include "player/BodyEffects.h"
#include "player/Char_Shadow.h"
#include "player/ParticleCall.h"
#include "player/PlayerController.h"
#include "player/PositionTranslate.h"
#include "player/Registration.h"
#include "tests/support/CallRecorder.h"
#include "tests/support/ScopedInstance.h"
#include "tests/support/TestFolder.h"

using namespace platform;
using namespace tobrin;
namespace fs = std::filesystem;

namespace {

// Bundle entries are held as raw bytes, so the JSON text is copied into a vector without a closing
// zero.
std::vector<uint8_t> bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// A small hero: three skinnable parts, a pumpkin only one skin wears.
const char* kModel = R"({
  "name": "Normal",
  "components": [ { "type": "Body", "head": "Head", "parts": ["Torso", "Head", "Hair"],
                    "skinList": [ { "skinName": "Tobrin", "mainBlendShape": 0 },
                                  { "skinName": "Street Runner", "poses": [4] },
                                  { "skinName": "Pumpkin King", "extraRends": ["Pumpkin"] } ] } ],
  "children": [
    { "name": "Torso", "components": [ { "type": "SpriteRenderer", "sprite": "Tobrin Torso" } ] },
    { "name": "Head", "position": [0, 1, 0],
      "components": [ { "type": "SpriteRenderer", "sprite": "Tobrin Head" } ] },
    { "name": "Hair", "position": [0, 1, 0],
      "components": [ { "type": "SpriteRenderer", "sprite": "Tobrin Hair", "size": [1, 1] } ] },
    { "name": "Pumpkin", "components": [ { "type": "SpriteRenderer", "sprite": "Pumpkin King Pumpkin" } ] } ]
})";

// Only Cap has a placement, with one variation for Street Runner; Mystery Hat is absent, which the
// test of an unplaced hat relies on.
const char* kHatInfo = R"({
  "hatCoordinates": [
    { "hatName": "Cap", "localPosition": [0, 0.36, -0.012], "localRotation": [0, 0, 10],
      "localScale": [50, 50, 100], "blendShape": 100,
      "specificVariations": [ { "skinName": "Street Runner", "localPosition": [0.1, 0.4, 0],
                                "localScale": [100, 100, 100], "blendShape": 40 } ] } ],
  "blockedHatsSkins": ["Pumpkin King"] })";

// A "scene" bundle with two hat templates, only one of which has a placement.
class BodyTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        // Registration has to come before the model is instantiated below, because templates refer
        // to components by type name.
        RegisterPlayerTypes();
        SpriteRenderer::registerType();
        folder = freshTestFolder("tobrin-body");
        BundleArchive::Entries e;
        // The template's own position, (5, 5), is far from the placement's, so a hat left where
        // its template put it would fail the placement test.
        e["templates/Cap.json"] = bytes(R"({ "name": "Cap", "position": [5, 5, 0],
            "components": [ { "type": "SpriteRenderer", "sprite": "Cap" } ] })");
        e["templates/Mystery Hat.json"] = bytes(R"({ "name": "Mystery Hat", "position": [0, 0.2, 0],
            "components": [ { "type": "SpriteRenderer", "sprite": "Mystery Hat" } ] })");
        ASSERT_TRUE(BundleArchive::write((folder / "scene").string(), e));
        engine = std::make_unique<Engine>();
        // Objects are created into a scene, so there has to be one before the first
        // GameObject::create.
        engine->scenes().createScene("Test");
        store = std::make_unique<BundleStore>(folder.string());
        engine->addSystem(store.get());
        // Opens the bundle at once instead of over several frames, so hat templates are at hand
        // from the first test step.
        ASSERT_NE(store->openNow("scene"), nullptr);
        abm = GameObject::create("Asset Bundle Manager")->addComponent<AssetBundle_Manager>();
        // Borrowed, not owned: the fixture keeps the store and frees it after the engine.
        abm->store = store.get();
        // Any name in the sprites set resolves to the same picture and all others to null. That
        // null is how a skin shows that it has not redrawn a part.
        DisplayList::setSpriteResolver([this](const std::string& name) -> const SpriteAsset* {
            return sprites.count(name) ? &picture : nullptr;
        });
        model = Templates::instantiate(nlohmann::json::parse(kModel));
        body = model->getComponent<Body>();
        ASSERT_NE(body, nullptr);
        body->hatInfo = Body::ReadHatInfo(nlohmann::json::parse(kHatInfo));
    }
    void TearDown() override {
        // The resolver captures this fixture, so it is cleared before the fixture goes. The store
        // leaves the engine before either is freed, and the folder is deleted only after the store
        // that reads from it.
        DisplayList::setSpriteResolver(nullptr);
        engine->removeSystem(store.get());
        engine.reset();
        store.reset();
        fs::remove_all(folder);
        // Some tests switch log capture on; switching it off here keeps it from reaching the next
        // test even when an assertion ended this one early.
        Log::setCapture(false);
    }
    // Runs SetIndex to its end (a bound keeps a fault from hanging the test).
    void wear(const std::string& skin, const std::string& hat) {
        // The routine may finish within startRoutine, in which case no frame runs at all. The
        // assertion below leaves only this helper, so the calling test goes on after a failure.
        RoutineHandle r = body->startRoutine(body->SetIndex(skin, hat));
        for (int n = 0; r.running() && n < 10; ++n)
            engine->frame();
        ASSERT_FALSE(r.running());
    }
    // The part must exist in the model and have a renderer; neither lookup is checked for null.
    // The sprite is returned by reference, so it shows the renderer's current name.
    const std::string& sprite(const char* part) const {
        return model->findChild(part)->getComponent<SpriteRenderer>()->sprite;
    }
    // Reads the renderer's enabled flag, not whether the object is active: extras are hidden by
    // their renderers.
    bool shown(const char* part) const {
        return model->findChild(part)->getComponent<SpriteRenderer>()->enabled();
    }

    fs::path folder;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<BundleStore> store;
    AssetBundle_Manager* abm = nullptr;
    // Names are the skin, a space and the part. Street Runner has only a torso and Pumpkin King
    // only a head, so each of them must borrow the rest from Tobrin.
    std::set<std::string> sprites = {"Tobrin Torso", "Tobrin Head", "Tobrin Hair",
                                     "Street Runner Torso", "Pumpkin King Head"};
    SpriteAsset picture;
    GameObject* model = nullptr;
    Body* body = nullptr;
};

TEST_F(BodyTest, ASkinIsASpriteSetThatFallsBackToTheBaseSkin) {
    wear("Street Runner", "");
    EXPECT_EQ(sprite("Torso"), "Street Runner Torso");
    EXPECT_EQ(sprite("Head"), "Tobrin Head");  // not redrawn by this skin
    EXPECT_FALSE(shown("Pumpkin"));            // another skin's extra
    // The torso goes back to Tobrin's here, so a missing sprite falls back to the base skin and
    // not to whatever the last skin left in place.
    wear("Pumpkin King", "");
    EXPECT_EQ(sprite("Torso"), "Tobrin Torso");
    EXPECT_EQ(sprite("Head"), "Pumpkin King Head");
    EXPECT_TRUE(shown("Pumpkin"));
    wear("Tobrin", "");
    EXPECT_FALSE(shown("Pumpkin"));
    EXPECT_EQ(sprite("Head"), "Tobrin Head");
}

TEST_F(BodyTest, AHatSitsOnTheHeadAsItsPlacementSays) {
    wear("Tobrin", "Cap");
    GameObject* hat = body->GetHat();
    ASSERT_NE(hat, nullptr);
    // The hat is a child of the head, so the local values checked below are relative to the head
    // and not to the model.
    EXPECT_EQ(hat->parent(), model->findChild("Head"));
    const Transform& t = hat->transform();
    EXPECT_NEAR(t.localPosition().y, 0.36f, 1e-6f);
    EXPECT_NEAR(t.localPosition().z, -0.012f, 1e-6f);
    EXPECT_NEAR(t.localEulerAngles().z, 10, 1e-5f);
    EXPECT_NEAR(t.localScale().x, 0.5f, 1e-6f);  // placements are in percent
    EXPECT_EQ(body->activeHat, "Cap");
    // The blend shape comes from the hat's placement and overrides the skin's own value of 0.
    EXPECT_NEAR(body->blendShape(), 100, 1e-6f);
    // The hair is pressed under it, its bottom edge kept.
    const SpriteRenderer* hair = model->findChild("Hair")->getComponent<SpriteRenderer>();
    // The height shrinks from 1 to 0.85 and the centre drops by half the difference, 0.075. The
    // bottom edge stays put: -0.075 - 0.425 = -0.5, as before.
    EXPECT_NEAR(hair->size.y, 0.85f, 1e-5f);
    EXPECT_NEAR(hair->offset.y, -0.075f, 1e-5f);

    // A skin of its own placement.
    wear("Street Runner", "Cap");
    // The hat is fetched anew because a change of skin may replace the object, which would leave
    // the earlier pointer and its transform stale.
    EXPECT_NEAR(body->GetHat()->transform().localPosition().x, 0.1f, 1e-6f);
    EXPECT_NEAR(body->blendShape(), 40, 1e-6f);
    // Taking the hat off gives the skin's own face back.
    wear("Tobrin", "");
    EXPECT_EQ(body->GetHat(), nullptr);
    EXPECT_NEAR(body->blendShape(), 0, 1e-6f);
    EXPECT_NEAR(hair->size.y, 1, 1e-6f);
}

TEST_F(BodyTest, ASkinThatBlocksHatsRemovesTheWornHatAndStoresNone) {
    wear("Tobrin", "Cap");
    // A Ref turns false once its object is destroyed, so it can still be tested afterwards, where
    // a bare pointer would dangle.
    Ref<GameObject> cap = body->GetHat();
    ASSERT_TRUE(cap);
    // The same hat is asked for again, yet the block wins: the stored name is cleared too, so the
    // hat does not come back by itself with the next skin.
    wear("Pumpkin King", "Cap");
    EXPECT_EQ(body->activeHat, "");
    EXPECT_EQ(body->GetHat(), nullptr);
    engine->frame();
    EXPECT_FALSE(cap);  // the worn hat is gone
    EXPECT_EQ(model->findChild("Head")->childCount(), 0u);
}

TEST_F(BodyTest, AHatWithoutPlacementIsMadeButNotPlacedAndSaysSo) {
    // Captured text is kept from one use to the next, so it is cleared before the step whose
    // message is looked for.
    Log::setCapture(true);
    Log::clearCaptured();
    wear("Tobrin", "Mystery Hat");
    GameObject* hat = body->GetHat();
    ASSERT_NE(hat, nullptr);
    EXPECT_EQ(hat->parent(), model->findChild("Head"));
    EXPECT_NEAR(hat->transform().localPosition().y, 0.2f, 1e-6f);  // where its template put it
    EXPECT_NE(
        Log::captured().find("HAT *Mystery Hat* DOESN'T HAVE COORDINATES IN THE SCRIPTABLE OBJECT"),
        std::string::npos);
}

TEST_F(BodyTest, AHatNoBundleHoldsEndsAtOnceWithoutAHat) {
    Log::setCapture(true);
    Log::clearCaptured();
    RoutineHandle r = body->startRoutine(body->SetIndex("Tobrin", "Paper Hat"));
    // No frame has run since the start, so the routine must have ended in its very first step.
    EXPECT_FALSE(r.running());  // the form switch that waits on it is not held up
    EXPECT_EQ(body->GetHat(), nullptr);
    EXPECT_NE(Log::captured().find("Paper Hat"), std::string::npos);
}

TEST_F(BodyTest, RenderersByCodeAndTheBlinkSet) {
    wear("Pumpkin King", "");
    EXPECT_EQ(body->GetRendByCode("Nobody"), nullptr);
    // The active skin's renderer is that of the part named by "head" in the model, not the first
    // entry of "parts", which is the torso.
    EXPECT_EQ(body->GetActiveSkin(), model->findChild("Head")->getComponent<Renderer>());
    EXPECT_EQ(body->GetActiveRenderers().size(), 4u);  // three parts and the pumpkin
    // Index 2 is Pumpkin King, the skin being worn. The call switches the listed renderers
    // directly, without a change of skin.
    Body::ArrayRendState(body->skinList[2].extraRends, false);
    EXPECT_FALSE(shown("Pumpkin"));
}

// The authored catalogue, its placements and (once the hero wears a body) his skins and hats.
nlohmann::json readContent(const std::string& relative) {
    std::ifstream in(std::string(TOBRIN_SOURCE_DIR) + "/content/" + relative);
    // The last argument turns exceptions off: a missing or malformed file gives a discarded value,
    // for which is_object() is false, so the caller's assertion reports it.
    return nlohmann::json::parse(in, nullptr, false);
}

TEST(BodyCatalogueTest, EverySkinAndHatOfTheCatalogueResolves) {
    const nlohmann::json catalogue = readContent("scene/texts/StoreCatalogue.json");
    const HatInfo info = Body::ReadHatInfo(readContent("scene/texts/Hat Info.json"));
    ASSERT_TRUE(catalogue.is_object());
    std::set<std::string> skins;
    for (const auto& s : catalogue["skinCost"])
        skins.insert(s["name"].get<std::string>());
    // An empty hat list would let the loop below pass without checking anything.
    ASSERT_FALSE(catalogue["hatCost"].empty());
    for (const auto& h : catalogue["hatCost"]) {
        const std::string hat = h["name"];
        const HatCoordinates* c = info.Find(hat);
        // Ends the test, because the variations are read through this pointer right after.
        ASSERT_NE(c, nullptr) << hat << " has no placement";
        for (const auto& v : c->specificVariations)
            EXPECT_TRUE(skins.count(v.skinName)) << hat << ": no skin " << v.skinName;
    }
    for (const std::string& blocked : info.blockedHatsSkins)
        EXPECT_TRUE(skins.count(blocked)) << "blocked skin " << blocked << " is not sold";

    // The hero's forms that wear skins list every skin, and every hat has its template.
    const nlohmann::json runner = readContent("scene/templates/TobrinRunner.json");
    ASSERT_TRUE(runner.is_object());
    bool wearsSkins = false;
    // A std::function held by reference lets the lambda call itself on child nodes, so a Body is
    // found at any depth.
    std::function<void(const nlohmann::json&)> visit = [&](const nlohmann::json& node) {
        for (const auto& c : node.value("components", nlohmann::json::array())) {
            // A Body without a skinList yields a null value, which counts as empty, so forms that
            // do not wear skins are passed over along with other components.
            if (c.value("type", "") != "Body" || c.value("skinList", nlohmann::json()).empty())
                continue;
            wearsSkins = true;
            // Collected per Body, so each form must list every skin by itself; two forms cannot
            // make up for each other's gaps.
            std::set<std::string> listed;
            for (const auto& s : c["skinList"])
                listed.insert(s.value("skinName", ""));
            for (const std::string& s : skins)
                EXPECT_TRUE(listed.count(s)) << node.value("name", "") << " lacks skin " << s;
        }
        for (const auto& ch : node.value("children", nlohmann::json::array()))
            visit(ch);
    };
    visit(runner);
    if (!wearsSkins)
        return;  // the hero is not dressed in bodies yet
    for (const auto& h : catalogue["hatCost"]) {
        const std::string hat = h["name"];
        // Hat templates are looked up by file name, so the hat's name in the catalogue must match
        // it exactly, spaces included.
        EXPECT_TRUE(fs::exists(std::string(TOBRIN_SOURCE_DIR) + "/content/scene/templates/" + hat +
                               ".json"))
            << "no template for hat " << hat;
    }
}

TEST(CharShadowTest, FullSizeUpToMaxDistanceThenShrinking) {
    struct Case {
        float height, scale;
    } cases[] = {{0, 1.2f}, {0.5f, 1.2f}, {1.5f, 1.2f}, {3, 0.6f}, {6, 0.3f}, {-0.1f, 1.2f}};
    // Past the maximum of 1.5 the scale falls in inverse proportion to height: 1.2 * 1.5 / 3 =
    // 0.6, and 0.3 at twice that height. Exactly at the maximum, and slightly below the ground, it
    // is still the full 1.2.
    for (const Case& c : cases)
        EXPECT_NEAR(Char_Shadow::ShadowScale(1.5f, c.height), c.scale, 1e-6f) << c.height;
}

TEST(PositionTranslateTest, MovesInItsOwnAxesAndTakesANewDirection) {
    Log::setQuiet(true);
    Engine engine;
    engine.scenes().createScene("Test");
    GameObject* g = GameObject::create("Fountain");
    g->transform().setEulerAngles({0, 0, 90});
    PositionTranslate* t = g->addComponent<PositionTranslate>();
    t->Move(1);
    EXPECT_EQ(g->transform().position(), (Vec3{0, 0, 0}));  // no direction: stays
    g->sendMessage("SetDirection", std::any(Vec3{2, 0, 0}));
    // A direction of 2 along x times 0.5 is one unit of travel. The object is turned by 90
    // degrees, so its own x axis points along world y.
    t->Move(0.5f);
    EXPECT_NEAR(g->transform().position().x, 0, 1e-5f);
    EXPECT_NEAR(g->transform().position().y, 1, 1e-5f);  // turned a quarter: x becomes up
}

TEST(ParticleCallTest, ActsOnlyInARun) {
    Log::setQuiet(true);
    RegisterPlayerTypes();
    Engine engine;
    engine.scenes().createScene("Test");
    CallRecorder calls;
    // The instance holders are declared after the engine, so they let go of their managers before
    // the engine is destroyed.
    ScopedInstance<SoundManager> sound(
        GameObject::create("SoundManager")->addComponent<SoundManager>());
    GameObject* root = GameObject::create("Root");
    BodyEffects* effects = root->addComponent<BodyEffects>();
    effects->stepSound = "Step";
    GameObject* model = GameObject::create("Model");
    // The parent is set before the component is added, because effects is expected to have found
    // the BodyEffects on the parent straight away, without a frame.
    model->setParent(root, false);
    ParticleCall* call = model->addComponent<ParticleCall>();
    EXPECT_EQ(call->effects.get(), effects);
    GameManager* gm = GameObject::create("Game")->addComponent<GameManager>();
    ScopedInstance<GameManager> game(gm);
    // Both ways in, by message and by direct call, must stay silent outside a run.
    gm->inGame = false;
    model->sendMessage("PlayStepParticle");
    call->PlayLandParticle();
    EXPECT_TRUE(calls.sounds().empty());
    gm->inGame = true;
    model->sendMessage("PlayStepParticle");
    // The recorder still holds whatever came before, so a single entry also proves that the
    // earlier message was dropped and not merely delayed.
    EXPECT_EQ(calls.sounds(), (std::vector<std::string>{"Step"}));
}

}  // namespace

namespace {

// The runner dresses a form's body when he switches into it (here his first form, at creation).
TEST_F(BodyTest, TheRunnersFormSwitchDressesTheFormsBody) {
    // The form names its object by text, "Normal", which must match the child below. The torso
    // starts with a sprite that the resolver does not know, so the final name can only come from
    // dressing the body.
    const auto runner = nlohmann::json::parse(R"({
      "name": "Runner", "components": [ { "type": "PlayerController",
        "transformations": [ { "transformationName": "Normal", "obj": "Normal" } ] } ],
      "children": [ { "name": "Normal",
        "components": [ { "type": "Body", "parts": ["Torso"],
                          "skinList": [ { "skinName": "Tobrin" } ] } ],
        "children": [ { "name": "Torso",
          "components": [ { "type": "SpriteRenderer", "sprite": "Authored Torso" } ] } ] } ] })");
    // Declared before the runner exists and without an object, so it covers the instance that
    // appears during instantiation.
    ScopedInstance<PlayerController> keep;
    GameObject* g = Templates::instantiate(runner);
    // Nothing here asks for a switch or a skin: the controller must do both by itself within these
    // frames.
    engine->run(3);
    PlayerController* p = g->getComponent<PlayerController>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->activeTransformation.transformationName, "Normal");
    ASSERT_TRUE(p->activeTransformation.body);
    // No record: the base skin's picture replaces the authored one.
    EXPECT_EQ(g->findChild("Normal/Torso")->getComponent<SpriteRenderer>()->sprite, "Tobrin Torso");
}

}  // namespace

namespace {

// A state's event reaches the model's ParticleCall where pictures are drawn.
TEST(ParticleCallTest, AnAnimationEventCallsTheStepHandler) {
    Log::setQuiet(true);
    RegisterPlayerTypes();
    Engine engine;
    engine.scenes().createScene("Test");
    // The switch is static and outlives this test, so it is set back once the animator has been
    // evaluated.
    Animator::forcePresenting(true);
    CallRecorder calls;
    ScopedInstance<SoundManager> sound(
        GameObject::create("SoundManager")->addComponent<SoundManager>());
    GameManager* gm = GameObject::create("Game")->addComponent<GameManager>();
    ScopedInstance<GameManager> game(gm);
    gm->inGame = true;
    GameObject* root = GameObject::create("Root");
    root->addComponent<BodyEffects>()->stepSound = "Step";
    GameObject* model = GameObject::create("Model");
    model->setParent(root, false);
    model->addComponent<ParticleCall>();
    Animator* a = model->addComponent<Animator>();
    a->setController(AnimatorController::parse(nlohmann::json::parse(R"({ "name": "Steps",
        "layers": [ { "states": [ { "name": "Run", "length": 0.5,
          "events": [ { "time": 0.5, "call": "PlayStepParticle" } ] } ] } ] })")));
    // Two steps of 0.3 add up to 0.6, past the state's length of 0.5. The event must fire exactly
    // once over both: neither skipped between steps nor repeated.
    a->evaluate(0.3f);
    a->evaluate(0.3f);
    Animator::resetPresenting();
    EXPECT_EQ(calls.sounds(), (std::vector<std::string>{"Step"}));
}

}  // namespace

namespace {

// The shadow lies on the ground under the character, full size close to it, smaller higher up.
TEST(CharShadowTest, LiesOnTheGroundBelowAndShrinksWithHeight) {
    Log::setQuiet(true);
    Engine engine;
    engine.scenes().createScene("Test");
    PhysicsWorld world(&engine);
    GameObject* ground = GameObject::create("Ground");
    ground->setLayer(3);
    ground->transform().setPosition({0, -0.5f, 0});
    // A box of height 1 centred at y -0.5 has its top at 0. It reaches from x -20 to 20, so x 3 is
    // over it and x 30, used at the end, is past its edge.
    ground->addComponent<BoxCollider2D>()->setSize({40, 1});  // its top at y 0
    GameObject* hero = GameObject::create("Hero");
    Char_Shadow* c = hero->addComponent<Char_Shadow>();
    // Matches the layer given to the ground; a surface on another layer would not catch the
    // shadow.
    c->shadowLayers = LayerMask::of({3});
    c->maxDistance = 2;
    c->offset = 0.02f;
    GameObject* shadow = GameObject::create("Shadow");
    shadow->setParent(hero, false);
    c->shadow = shadow;
    // With a maximum distance of 2, a height of 4 gives 1.2 * 2 / 4 = 0.6 and 8 gives 0.3. A
    // height of exactly 2 is still full size.
    struct Case {
        float y, scale;
    } cases[] = {{0, 1.2f}, {2, 1.2f}, {4, 0.6f}, {8, 0.3f}};
    for (const Case& k : cases) {
        hero->transform().setPosition({3, k.y, 1});
        // Brings the physics world up to date with the transforms before Place looks for the
        // ground, as no frame runs here to do it.
        Physics2D::syncTransforms();
        c->Place();
        const Vec3 p = shadow->transform().position();
        EXPECT_NEAR(p.x, 3, 1e-5f) << k.y;
        // The shadow is the hero's child, yet its world height must stay at the offset of 0.02
        // however high he is: at y 8 it hangs 7.98 below him.
        EXPECT_NEAR(p.y, 0.02f, 1e-4f) << k.y;
        EXPECT_NEAR(shadow->transform().localScale().x, k.scale, 1e-5f) << k.y;
    }
    // Over a gap there is nothing to lie on.
    hero->transform().setPosition({30, 2, 1});
    c->Place();
    // The shadow is hidden by a scale of 0, so it comes back as soon as a later Place finds ground
    // and sets a scale again.
    EXPECT_EQ(shadow->transform().localScale().x, 0);
}

}  // namespace
