/*
 * Checks how asset bundles are packed, opened, cached and unloaded, and how JSON templates turn
 * into trees of GameObjects. The bundle tests write archives to a temporary folder, open them
 * through a BundleStore and follow what survives an unload. The template tests build the same JSON
 * by several routes, in one call, node by node and from a prepared form, and compare the trees,
 * the waking order and the log. Log capture and the Order::woke pointer are shared by the whole
 * process, so tests set them around the calls they watch and put them back afterwards.
 */
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>

#include "EngineFixture.h"
#include "platform/base/Log.h"
#include "platform/core/Template.h"
#include "platform/io/Bundle.h"
#include "platform/render/ShapeRenderer.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// Tests depend on details of this sample: the Arm's x of 0.5 is relative to the root, the green
// part of the color is 0x8e, and the root's own position is there to be overridden.
const char* kZombie = R"({
  "name": "Zombie", "tag": "Zombie", "layer": 10, "position": [1, 2, 3],
  "components": [{ "type": "ShapeRenderer", "shape": "circle", "size": [2, 2], "color": "#6b8e23" }],
  "children": [{ "name": "Arm", "position": [0.5, 0, 0],
                 "components": [{ "type": "ShapeRenderer", "color": "#ffffff" }] }]
})";

// A bundle folder in a fresh temporary directory, with "City" packed from entries.
class BundleTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ShapeRenderer::registerType();
        // The process id keeps test programs running side by side apart. Tests within one process
        // share the name, which is why TearDown removes the folder.
        folder = fs::temp_directory_path() / ("tobrin-bundles-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        BundleArchive::Entries e;
        // The folder part of an entry decides which asset type finds it, and the file name without
        // its extension is the asset's name.
        e["templates/Zombie.json"] = bytes(kZombie);
        // Packing does not look inside entries, so broken JSON gets into the archive and shows
        // only when it is loaded.
        e["templates/Broken.json"] = bytes("{ not json");
        e["texts/tuning.json"] = bytes(R"({"speed": 8})");
        // The escape ends before P, which is not a hex digit, so this is four bytes; a test below
        // counts them.
        e["sprites/coin.png"] = bytes("\x89PNG");
        std::string error;
        ASSERT_TRUE(BundleArchive::write((folder / "city").string(), e, &error)) << error;
        store = std::make_unique<BundleStore>(folder.string());
        engine->addSystem(store.get());
    }
    void TearDown() override {
        // The store leaves the engine while both still exist and is destroyed before the engine is
        // torn down. The folder goes last, once nothing can read from it.
        engine->removeSystem(store.get());
        store.reset();
        EngineTest::TearDown();
        fs::remove_all(folder);
    }
    fs::path folder;
    std::unique_ptr<BundleStore> store;
};

}  // namespace

TEST_F(BundleTest, OpenCompletesOverFramesAndAssetsLoadByNameAndType) {
    // The request only queues the work; the store finishes it in the frame below, and until then
    // get() does not know the bundle.
    auto req = store->openAsync("City");
    EXPECT_FALSE(req->isDone());
    EXPECT_EQ(store->get("city"), nullptr);
    engine->frame();
    ASSERT_TRUE(req->isDone());
    Bundle* b = req->bundle.get();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->name(), "city");
    EXPECT_EQ(store->get("CITY"), b) << "bundle names compare in lower case";

    // Lookup ignores case, but the asset keeps the spelling it was packed under.
    TemplateAsset* t = b->load<TemplateAsset>("zombie");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->name(), "Zombie");
    EXPECT_EQ(b->load<TemplateAsset>("Zombie"), t) << "loaded once, then cached";
    EXPECT_EQ(b->load<TextAsset>("tuning")->text, R"({"speed": 8})");
    EXPECT_EQ(b->load<SpriteAsset>("coin")->bytes.size(), 4u);
    EXPECT_EQ(b->load<SpriteAsset>("Zombie"), nullptr) << "a template is not a sprite";
    EXPECT_EQ(b->load<TemplateAsset>("Missing"), nullptr);
    Log::setCapture(true);
    // A template that does not parse gives null and a log line, the same null as a missing name,
    // so the log is what tells the two apart.
    EXPECT_EQ(b->load<TemplateAsset>("Broken"), nullptr);
    Log::setCapture(false);
    EXPECT_NE(Log::captured().find("template is not a JSON object"), std::string::npos);
    Log::clearCaptured();
    // Lists what was packed, not what loads, so Broken appears here although loading it failed.
    EXPECT_EQ(b->assetNames(TemplateAsset::kFolder),
              (std::vector<std::string>{"Broken", "Zombie"}));
}

TEST_F(BundleTest, UnloadTakesItsAssetsButNotTheObjectsMadeFromThem) {
    Bundle* b = store->openNow("city");
    ASSERT_NE(b, nullptr);
    // The Ref does not keep the asset alive. It turns empty when the bundle is unloaded, which the
    // checks below rely on.
    Ref<TemplateAsset> cached(b->load<TemplateAsset>("Zombie"));
    GameObject* zombie = Templates::instantiate(cached.get(), {5, 0, 0}, {});
    ASSERT_NE(zombie, nullptr);
    Ref<Bundle> bundleRef(b);
    EXPECT_TRUE(store->unload("City"));
    EXPECT_FALSE(cached) << "a cached template reads absent once its bundle is gone";
    EXPECT_FALSE(bundleRef);
    EXPECT_EQ(store->get("city"), nullptr);
    // The first call already removed the bundle, so a second unload reports false.
    EXPECT_FALSE(store->unload("city"));
    EXPECT_NE(zombie->getComponent<ShapeRenderer>(), nullptr);
    EXPECT_EQ(Templates::instantiate(cached.get(), {}, {}), nullptr)
        << "instantiating a gone template is refused";
    // Runs a frame with the surviving object in the scene, now that its template and bundle are
    // gone.
    engine->frame();
}

TEST_F(BundleTest, AnUnkeptAssetIsTheCallersAndNamesFindTheFirstFileInNameOrder) {
    // Two entries answer to the name "crate" when case is ignored, one directly in the folder and
    // one a level deeper, so the lookup needs a fixed rule for which wins.
    BundleArchive::Entries e{{"templates/Zombie.json", bytes(kZombie)},
                             {"templates/deep/Crate.json", bytes(R"({"name": "Deep"})")},
                             {"templates/crate.json", bytes(R"({"name": "Top"})")}};
    ASSERT_TRUE(BundleArchive::write((folder / "park").string(), e));
    Bundle* b = store->openNow("park");
    ASSERT_NE(b, nullptr);
    // The caller owns the result through the unique_ptr, which is why it can still be read after
    // the unload below.
    std::unique_ptr<TemplateAsset> own = b->loadUnkept<TemplateAsset>("ZOMBIE");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->data["name"], "Zombie");
    EXPECT_EQ(b->loadedAssetCount(), 0u) << "the bundle keeps nothing of an unkept asset";
    EXPECT_EQ(b->loadUnkept<TemplateAsset>("Missing"), nullptr);
    // "templates/crate.json" sorts before "templates/deep/Crate.json".
    EXPECT_EQ(b->load<TemplateAsset>("Crate")->data["name"], "Top");
    EXPECT_TRUE(store->unload("park"));
    EXPECT_EQ(own->data["name"], "Zombie") << "an unkept asset outlives its bundle";
}

TEST_F(BundleTest, AReopenedFileIsNotReadAgainUnlessItsBytesChanged) {
    ASSERT_NE(store->openNow("city"), nullptr);
    // The shared pointer keeps the parsed JSON alive on its own, so it can be compared after the
    // bundle is unloaded.
    std::shared_ptr<const nlohmann::json> first = store->get("city")->templateData("zombie");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(store->get("city")->templateData("Missing"), nullptr);
    ASSERT_TRUE(store->unload("city"));
    EXPECT_EQ((*first)["name"], "Zombie") << "the parsed data outlives its bundle";
    ASSERT_NE(store->openNow("city"), nullptr);
    // Compares addresses, not contents: equal pointers mean the earlier parse was used again.
    EXPECT_EQ(store->get("city")->templateData("Zombie"), first)
        << "the same file again: its template is not parsed again";

    BundleArchive::Entries changed{{"templates/Zombie.json", bytes(R"({"name": "Ghoul"})")}};
    // Rewriting the file does not touch the bundle that is open. The change is seen only after the
    // unload and the fresh open that follow.
    ASSERT_TRUE(BundleArchive::write((folder / "city").string(), changed));
    ASSERT_TRUE(store->unload("city"));
    Bundle* b = store->openNow("city");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ((*b->templateData("Zombie"))["name"], "Ghoul") << "a rewritten file is read afresh";
    EXPECT_EQ(b->load<TemplateAsset>("Zombie")->data["name"], "Ghoul");
    // The rewritten archive holds the one template only, so nothing of the earlier contents may
    // still answer.
    EXPECT_EQ(b->load<TextAsset>("tuning"), nullptr);
}

TEST_F(BundleTest, AMissingOrCorruptBundleFailsWithALogLine) {
    // The file exists but is no archive, which covers the other way an open can fail besides a
    // missing file.
    std::ofstream(folder / "park") << "not a zip";
    Log::setCapture(true);
    auto missing = store->openAsync("cemetery");
    auto corrupt = store->openAsync("park");
    engine->frame();
    Log::setCapture(false);
    // A failed request still counts as done. Code that waits for it must check bundle as well,
    // which stays empty.
    EXPECT_TRUE(missing->isDone());
    EXPECT_FALSE(missing->bundle);
    EXPECT_FALSE(corrupt->bundle);
    EXPECT_NE(Log::captured().find("bundle cemetery cannot be opened"), std::string::npos);
    EXPECT_NE(Log::captured().find("bundle park cannot be opened"), std::string::npos);
    Log::clearCaptured();
    EXPECT_TRUE(store->loaded().empty());
}

TEST_F(BundleTest, PackingIsReproducible) {
    BundleArchive::Entries e{{"templates/A.json", bytes("{}")}, {"texts/b.txt", bytes("b")}};
    ASSERT_TRUE(BundleArchive::write((folder / "one").string(), e));
    ASSERT_TRUE(BundleArchive::write((folder / "two").string(), e));
    // Opened in binary mode so the comparison is of the exact bytes on every platform.
    auto read = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // The two files differ in name and moment of writing, so neither may leave a trace in the
    // archive.
    EXPECT_EQ(read(folder / "one"), read(folder / "two"));
    auto back = BundleArchive::read((folder / "one").string());
    ASSERT_TRUE(back);
    // Reading back gives the same names and bytes, so the round trip loses nothing.
    EXPECT_EQ(*back, e);
}

TEST_F(BundleTest, ABundleClaimingMoreThanItMayHoldIsRefused) {
    // The first entry is 8 bytes and the second 2, so the archive holds 10 bytes in 2 entries; the
    // limits below are chosen around those numbers.
    BundleArchive::Entries e{{"templates/A.json", bytes("{\"a\": 1}")},
                             {"texts/b.txt", bytes("bb")}};
    ASSERT_TRUE(BundleArchive::write((folder / "big").string(), e));
    const std::string path = (folder / "big").string();
    // Limits are the largest entry, the total size and the number of entries. Each case breaks
    // just one: 8 is over 4, 10 is over 9, and 2 entries are over 1.
    struct Case {
        BundleArchive::Limits limits;
        const char* why;
    } cases[] = {{{4, 1000, 10}, "larger than a bundle entry"},
                 {{100, 9, 10}, "larger in all"},
                 {{100, 1000, 1}, "too many entries"}};
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(BundleArchive::read(path, &error, c.limits)) << c.why;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
    // Two entries with a limit of 2 are accepted, so the count limit is inclusive. The error
    // string is optional and may be null.
    EXPECT_TRUE(BundleArchive::read(path, nullptr, {100, 1000, 2}));
}

TEST_F(EngineTest, TemplateInstancesAreIndependentCopies) {
    ShapeRenderer::registerType();
    const nlohmann::json t = nlohmann::json::parse(kZombie);
    // Compared with t at the end, to show that building from a template and changing the results
    // leaves the template as it was.
    const nlohmann::json original = t;
    GameObject* a = Templates::instantiate(t, {10, 0, 0}, {0, 0, 0});
    GameObject* b = Templates::instantiate(t, {20, 0, 0}, {0, 0, 0});
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->tag(), "Zombie");
    EXPECT_EQ(a->layer(), 10);
    EXPECT_EQ(a->transform().position(), (Vec3{10, 0, 0}))
        << "the given position replaces the template's";
    GameObject* arm = a->findChild("Arm");
    ASSERT_NE(arm, nullptr);
    // The child's position is relative to its parent, so it follows the root to its new place: 10
    // + 0.5 = 10.5.
    EXPECT_EQ(arm->transform().position(), (Vec3{10.5f, 0, 0}));

    a->getComponent<ShapeRenderer>()->color = {1, 0, 0, 1};
    a->setName("Changed");
    GameObject::destroy(arm);
    // Lets the destroy run its course before the second instance is examined.
    engine->frame();
    auto* rb = b->getComponent<ShapeRenderer>();
    EXPECT_EQ(rb->shape, ShapeRenderer::Shape::Circle);
    // The second instance still has the template's green, 142 / 255 or about 0.557, although the
    // first was painted red.
    EXPECT_NEAR(rb->color.g, 0x8e / 255.0f, 1e-6);
    EXPECT_EQ(b->name(), "Zombie");
    EXPECT_NE(b->findChild("Arm"), nullptr);
    EXPECT_EQ(t, original);
}

namespace {
// Notes the order in which components wake.
struct Order : Component {
    PLATFORM_COMPONENT(Order, Component)
    static inline std::vector<std::string>* woke = nullptr;
    // woke must point at a vector before any Order component wakes. Tests aim it at a local one
    // and set it back to null before that vector goes away.
    void awake() override { woke->push_back("awake " + gameObject()->name()); }
    void onEnable() override { woke->push_back("enable " + gameObject()->name()); }
};
}  // namespace

// Made node by node under an inactive holder, then moved under an active parent, a template
// is the tree instantiate makes, and its components wake in the same order.
TEST_F(EngineTest, ATemplateMadeNodeByNodeIsTheTreeInstantiateMakes) {
    // Several tests register Order under the same name. That is allowed, because it is the same
    // class each time.
    ComponentRegistry::add<Order>("Order");
    const auto t = nlohmann::json::parse(R"({"name": "Root", "components": [{"type": "Order"}],
        "children": [
          {"name": "A", "position": [1, 2, 0], "components": [{"type": "Order"}],
           "children": [{"name": "A1", "components": [{"type": "Order"}]}]},
          {"name": "B", "active": false, "components": [{"type": "Order"}],
           "children": [{"name": "B1", "components": [{"type": "Order"}]}]},
          {"name": "C", "scale": [2, 2, 1], "components": [{"type": "Order"}]}]})");
    // Writes a tree as text, children in order, so that two trees can be compared as strings. It
    // is a std::function because a lambda cannot call itself by name through auto.
    std::function<std::string(GameObject*)> shape = [&](GameObject* g) {
        std::string out = g->name() + (g->activeSelf() ? "+" : "-") +
                          std::to_string(g->transform().position().x) + "," +
                          std::to_string(g->transform().lossyScale().x) + "(";
        for (size_t i = 0; i < g->childCount(); ++i)
            out += shape(g->child(i)) + " ";
        return out + ")";
    };
    std::vector<std::string> wokeMade, wokeNodes;
    // Pointed at a different vector before each build, so the two waking orders are recorded
    // apart.
    Order::woke = &wokeMade;
    GameObject* parent = GameObject::create("Parent");
    GameObject* made = Templates::instantiate(t, {5, 0, 0}, {0, 0, 0}, parent);
    Order::woke = &wokeNodes;
    GameObject* holder = GameObject::create("Holder");
    holder->setActive(false);
    // Breadth first, as the level's generator makes them.
    GameObject* root = Templates::instantiateNode(t, holder, "Root");
    // Pairs a template node with the object made from it, which becomes the parent of the objects
    // made for that node's children. The pointers reach into t, so t must not change while the
    // queue is in use.
    std::deque<std::pair<const nlohmann::json*, GameObject*>> todo{{&t, root}};
    while (!todo.empty()) {
        auto [node, object] = todo.front();
        todo.pop_front();
        if (node->contains("children"))
            for (const auto& child : (*node)["children"])
                todo.emplace_back(&child, Templates::instantiateNode(child, object, "Root"));
    }
    EXPECT_TRUE(wokeNodes.empty()) << "nothing wakes under an inactive holder";
    {
        // Moving the root out of the inactive holder is what lets its components wake. Placing it
        // belongs to the same batch, which ends with this block, before the trees are compared.
        Engine::CreationBatch batch(*engine);
        root->setParent(parent, false);
        // Repeats the position and rotation given to instantiate above; without this the root
        // would keep the template's own and the two shapes could differ.
        root->transform().setPosition({5, 0, 0});
        root->transform().setEulerAngles({0, 0, 0});
    }
    EXPECT_EQ(shape(root), shape(made));
    EXPECT_EQ(wokeNodes, wokeMade);
    Order::woke = nullptr;
}

// An asset builds from its prepared form: the tree, the waking order and the warnings its JSON
// gives, every time, and a template that fails part way fails the same way.
TEST_F(EngineTest, AnAssetBuildsWhatItsJsonBuilds) {
    ShapeRenderer::registerType();
    ComponentRegistry::add<Order>("Order");
    // The first case builds but draws warnings, from the unknown key "bogus" and the unknown type
    // "NoSuch", and has a child without a name. The others hold a value of the wrong type: a
    // numeric tag, text in a position, a numeric component type. In BadTag the sound child C comes
    // first, so the trouble starts with part of the tree already made.
    const char* cases[] = {
        R"({"name": "Root", "tag": "Zombie", "layer": 3, "components": [{"type": "Order"},
              {"type": "ShapeRenderer", "color": "#ffffff", "bogus": 1}, {"type": "NoSuch"}],
            "children": [
              {"name": "A", "position": [1, 2], "rotation": [0, 0, 90], "components": [{"type": "Order"}],
               "children": [{"name": "A1", "components": [{"type": "Order"}]}]},
              {"name": "B", "active": false, "components": [{"type": "Order"}],
               "children": [{"name": "B1", "components": [{"type": "Order"}]}]},
              {"components": [{"type": "Order"}], "scale": [2, 2, 1]}]})",
        R"({"name": "BadTag", "children": [{"name": "C", "components": [{"type": "Order"}]},
              {"name": "D", "tag": 5}]})",
        R"({"name": "BadPosition", "position": ["x", 0]})",
        R"({"name": "BadType", "components": [{"type": 7}]})",
    };
    // A build that returned nothing is written as "none", so failures are compared the same way as
    // trees.
    std::function<std::string(GameObject*)> shape = [&](GameObject* g) {
        if (!g)
            return std::string("none");
        std::string out = g->name() + "/" + g->tag() + "/" + std::to_string(g->layer()) +
                          (g->activeSelf() ? "+" : "-") +
                          std::to_string(g->transform().position().x) + "," +
                          std::to_string(g->transform().position().y) + "," +
                          std::to_string(g->transform().eulerAngles().z) + "," +
                          std::to_string(g->transform().lossyScale().x) + "," +
                          std::to_string(g->components().size()) + "(";
        for (size_t i = 0; i < g->childCount(); ++i)
            out += shape(g->child(i)) + " ";
        return out + ")";
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        const auto t = nlohmann::json::parse(text);
        TemplateAsset asset;
        asset.data = t;
        // Round 0 builds from the JSON and is the reference. Rounds 1 and 2 use the same asset
        // twice, so a prepared form that was spoiled by its first use would show up in round 2.
        std::vector<std::string> woke[3];
        std::string lines[3], built[3];
        size_t made[3];
        for (int i = 0; i < 3; ++i) {
            Order::woke = &woke[i];
            // The difference in live objects shows what a build leaves behind, including the
            // leftovers of one that returned nothing.
            const size_t before = Object::liveCount();
            Log::clearCaptured();
            Log::setCapture(true);
            GameObject* g = i == 0 ? Templates::instantiate(t, {5, 1, 0}, {0, 0, 0})
                                   : Templates::instantiate(&asset, {5, 1, 0}, {0, 0, 0});
            Log::setCapture(false);
            lines[i] = Log::captured();
            built[i] = shape(g);
            made[i] = Object::liveCount() - before;
        }
        Log::clearCaptured();
        // Starts at 1, since round 0 is what the others are measured against.
        for (int i = 1; i < 3; ++i) {
            EXPECT_EQ(built[i], built[0]);
            EXPECT_EQ(woke[i], woke[0]);
            EXPECT_EQ(lines[i], lines[0]);
            EXPECT_EQ(made[i], made[0]) << "objects left by a template that fails part way";
        }
    }
    Order::woke = nullptr;
}

// Made node by node from a prepared template, a tree is the one its JSON makes node by node:
// the same objects, waking order and warnings (under the name the builder gives), every time,
// and a node that does not build fails where it did.
TEST_F(EngineTest, NodeByNodeFromAPreparedTemplateMakesWhatItsJsonMakes) {
    ShapeRenderer::registerType();
    ComponentRegistry::add<Order>("Order");
    // The first case draws warnings at two depths, on the root and on A1. The second has a bad tag
    // after a sound sibling, and the third has a child that is a number where an object belongs.
    const char* cases[] = {
        R"({"name": "Root", "tag": "Zombie", "layer": 3, "components": [{"type": "Order"},
              {"type": "ShapeRenderer", "color": "#ffffff", "bogus": 1}, {"type": "NoSuch"}],
            "children": [
              {"name": "A", "position": [1, 2], "components": [{"type": "Order"}],
               "children": [{"name": "A1", "components": [{"type": "Order"},
                 {"type": "ShapeRenderer", "extra": true}]}]},
              {"name": "B", "active": false, "components": [{"type": "Order"}],
               "children": [{"name": "B1", "components": [{"type": "Order"}]}]},
              {"components": [{"type": "Order"}], "scale": [2, 2, 1]}]})",
        R"({"name": "BadTag", "children": [{"name": "C", "components": [{"type": "Order"}]},
              {"name": "D", "tag": 5}]})",
        R"({"name": "NotAnObject", "children": [{"name": "C"}, 3]})",
    };
    std::function<std::string(GameObject*)> shape = [&](GameObject* g) {
        std::string out = g->name() + "/" + g->tag() + "/" + std::to_string(g->layer()) +
                          (g->activeSelf() ? "+" : "-") +
                          std::to_string(g->transform().position().x) + "," +
                          std::to_string(g->transform().lossyScale().x) + "," +
                          std::to_string(g->components().size()) + "(";
        for (size_t i = 0; i < g->childCount(); ++i)
            out += shape(g->child(i)) + " ";
        return out + ")";
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        const auto data = std::make_shared<const nlohmann::json>(nlohmann::json::parse(text));
        const auto compiled = Templates::compile(data);
        ASSERT_TRUE(compiled);
        // Compares addresses: the compiled template must refer to this very JSON and not to a
        // copy, because the nodes handed to instantiateNode below are references into it.
        ASSERT_EQ(&Templates::dataOf(*compiled), data.get());
        std::vector<std::string> woke[3];
        std::string lines[3], built[3];
        for (int i = 0; i < 3; ++i) {
            // Hides which route is in use, so the walk below is the same code in all rounds: plain
            // JSON in round 0, the compiled template in rounds 1 and 2. "Given" is the name the
            // warnings are reported under.
            auto make = [&](const nlohmann::json& node, GameObject* parent) {
                return i == 0 ? Templates::instantiateNode(node, parent, "Given")
                              : Templates::instantiateNode(*compiled, node, parent, "Given");
            };
            Order::woke = &woke[i];
            Log::clearCaptured();
            Log::setCapture(true);
            // An inactive parent keeps components asleep while the tree is still growing.
            GameObject* holder = GameObject::create("Holder");
            holder->setActive(false);
            GameObject* root = make(*data, holder);
            std::deque<std::pair<const nlohmann::json*, GameObject*>> todo{{data.get(), root}};
            bool failed = !root;
            while (!todo.empty() && !failed) {
                auto [node, object] = todo.front();
                todo.pop_front();
                if (node->contains("children"))
                    for (const auto& child : (*node)["children"]) {
                        GameObject* g = make(child, object);
                        if (!g) {
                            // The break leaves only the loop over the children; the flag is what
                            // ends the outer walk and skips the move below.
                            failed = true;
                            break;
                        }
                        todo.emplace_back(&child, g);
                    }
            }
            // Only a complete tree is moved under an active parent, so the components of a
            // half-built one stay asleep under the holder.
            if (root && !failed) {
                GameObject* parent = GameObject::create("Parent");
                Engine::CreationBatch batch(*engine);
                root->setParent(parent, false);
            }
            Log::setCapture(false);
            lines[i] = Log::captured();
            // After a failure the holder is described in place of the root, so the text shows how
            // far the build got before it stopped.
            built[i] = shape(root && !failed ? root : holder) + (failed ? " failed" : "");
        }
        Log::clearCaptured();
        for (int i = 1; i < 3; ++i) {
            EXPECT_EQ(built[i], built[0]);
            EXPECT_EQ(woke[i], woke[0]);
            EXPECT_EQ(lines[i], lines[0]);
        }
    }
    Order::woke = nullptr;
}

TEST_F(EngineTest, TemplateComponentsWakeOnlyOnceTheWholeTreeExists) {
    struct Probe : Component {
        PLATFORM_COMPONENT(Probe, Component)
        bool sawChild = false;
        // Looks for a sibling part of the tree from inside awake, which works only if the children
        // were made before any component woke.
        void awake() override { sawChild = gameObject()->findChild("Child") != nullptr; }
    };
    ComponentRegistry::add<Probe>("Probe");
    // The component is listed ahead of the children, so a builder that woke components as it read
    // them would miss the child.
    auto t = nlohmann::json::parse(
        R"({"name": "Root", "components": [{"type": "Probe"}, {"type": "NoSuchType"}],
                                       "children": [{"name": "Child"}], "active": true})");
    Log::setCapture(true);
    GameObject* root = Templates::instantiate(t);
    Log::setCapture(false);
    // The unknown type next to Probe is skipped with a warning, and the rest of the tree is still
    // built.
    EXPECT_TRUE(root->getComponent<Probe>()->sawChild);
    EXPECT_NE(Log::captured().find("unknown component type \"NoSuchType\""), std::string::npos);
    Log::clearCaptured();
    auto inactive = nlohmann::json::parse(
        R"({"name": "Hidden", "active": false, "children": [{"name": "C"}]})");
    GameObject* hidden = Templates::instantiate(inactive);
    EXPECT_FALSE(hidden->activeSelf());
    // The child has no "active" entry of its own; it is inactive only through its parent.
    EXPECT_FALSE(hidden->child(0)->activeInHierarchy());
    // A name that is not a string makes the whole build return null instead of throwing to the
    // caller.
    EXPECT_EQ(Templates::instantiate(nlohmann::json::parse(R"({"name": 5})")), nullptr);
}

namespace {
// Two classes that both want the name "TestSprite".
class FirstSprite : public Component {};
class SecondSprite : public Component {};
}  // namespace

// The registry lasts as long as the process, so "TestSprite" stays taken after this test and other
// tests need names of their own.
TEST(ComponentRegistry, ANameKeepsItsFirstClassAndRefusesAnotherLoudly) {
    ASSERT_TRUE(ComponentRegistry::add<FirstSprite>("TestSprite"));
    EXPECT_TRUE(ComponentRegistry::add<FirstSprite>("TestSprite"))
        << "the same class again is no conflict: a folder may register twice in one process";
    Log::clearCaptured();
    Log::setCapture(true);
    const bool second = ComponentRegistry::add<SecondSprite>("TestSprite");
    // This form passes only a factory, so the registry has no class to compare with the first one
    // and must refuse the name.
    const bool unknown =
        ComponentRegistry::add("TestSprite", [] { return std::make_unique<SecondSprite>(); });
    Log::setCapture(false);
    EXPECT_FALSE(second);
    EXPECT_FALSE(unknown) << "a factory of unknown class never takes a registered name";
    EXPECT_NE(Log::captured().find("component type \"TestSprite\" is already registered"),
              std::string::npos);
    Log::clearCaptured();
    std::unique_ptr<Component> made = ComponentRegistry::create("TestSprite");
    ASSERT_NE(made, nullptr);
    // create still runs the first factory, so neither refused call replaced it.
    EXPECT_NE(dynamic_cast<FirstSprite*>(made.get()), nullptr) << "the first class still answers";
}
