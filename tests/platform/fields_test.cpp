/*
 * Loads small probe components from JSON and checks which values reach their fields and which keys
 * are reported as unread. SetUp registers the probes by type name, so a template's "type" strings
 * can find them when the tests go through Templates; other tests call load() or the Fields getters
 * directly. The probes differ in how they read: through a Fields of their own, through
 * Fields::forBase, or by hand from the JSON. That choice decides whether a type is named in the
 * unread-key lines. Log capture is on while a test body runs, so logged warnings can be searched.
 */
#include <gtest/gtest.h>

#include <string>

#include "EngineFixture.h"
#include "platform/base/Log.h"
#include "platform/core/Fields.h"
#include "platform/core/Template.h"

using namespace platform;

namespace {

// Reads two fields through the reader; "ignored" in a template is read by nobody.
class FieldsProbe : public Component {
public:
    PLATFORM_COMPONENT(FieldsProbe, Component)
    float speed = 1.5f;
    // Not zero, so a rejected value shows as 3 kept and not as a 0 written over it.
    int lanes = 3;
    bool fast = false;
    std::string label = "none";
    void load(const nlohmann::json& d) override {
        // The base reads its own part of the same object. The template test below puts "enabled"
        // in the JSON and expects no warning for it, though this class never asks for that key.
        Component::load(d);
        Fields f(d);
        f.get("speed", speed);
        f.get("lanes", lanes);
        f.get("fast", fast);
        f.get("label", label);
    }
};

// A reader of its own: not judged, since it does not say what it read.
class OwnReader : public Component {
public:
    PLATFORM_COMPONENT(OwnReader, Component)
    float speed = 0;
    // value() returns the default for an absent key, but nlohmann throws if the key holds
    // something that cannot become a number. The getters of Fields keep the default in that case.
    void load(const nlohmann::json& d) override { speed = d.value("speed", speed); }
};

// A base reads its part through `Fields::forBase`; each subclass decides whether it is judged.
class BaseProbe : public Component {
public:
    PLATFORM_COMPONENT(BaseProbe, Component)
    float width = 0;
    void load(const nlohmann::json& d) override {
        Component::load(d);
        // A plain Fields here would make each subclass judged, including one that reads its own
        // keys by hand and so cannot account for them.
        Fields::forBase(d).get("width", width);
    }
};

class JudgedChild : public BaseProbe {
public:
    PLATFORM_COMPONENT(JudgedChild, BaseProbe)
    float depth = 0;
    void load(const nlohmann::json& d) override {
        BaseProbe::load(d);
        // Asks for depth alone: width was already counted by the base, so it must not come out as
        // unread.
        Fields(d).get("depth", depth);
    }
};

class OwnReaderChild : public BaseProbe {
public:
    PLATFORM_COMPONENT(OwnReaderChild, BaseProbe)
    float depth = 0;
    void load(const nlohmann::json& d) override {
        BaseProbe::load(d);
        depth = d.value("depth", depth);
    }
};

enum class Gait { Walk, Run };

class FieldsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // These names must equal the "type" strings in the JSON below; the expected warnings
        // repeat them.
        ComponentRegistry::add<FieldsProbe>("FieldsProbe");
        ComponentRegistry::add<OwnReader>("OwnReader");
        ComponentRegistry::add<BaseProbe>("BaseProbe");
        ComponentRegistry::add<JudgedChild>("JudgedChild");
        ComponentRegistry::add<OwnReaderChild>("OwnReaderChild");
        Log::setCapture(true);
        // Text captured by an earlier test must not satisfy a find() in this one.
        Log::clearCaptured();
    }
    void TearDown() override {
        Log::setCapture(false);
        EngineTest::TearDown();
    }
};

}  // namespace

TEST_F(FieldsTest, GettersTakeKeysOfTheRightTypeAndKeepDefaultsOtherwise) {
    FieldsProbe p;
    p.load(nlohmann::json::parse(R"({"speed": 4, "lanes": "x", "fast": true})"));
    EXPECT_FLOAT_EQ(p.speed, 4.0f);
    EXPECT_EQ(p.lanes, 3);
    EXPECT_TRUE(p.fast);
    EXPECT_EQ(p.label, "none");
}

TEST_F(FieldsTest, EveryKeyNobodyReadIsOneWarningNamingTemplateTypeAndKey) {
    const auto t = nlohmann::json::parse(R"({"name": "Runner", "children": [{"name": "Legs",
        "components": [{"type": "FieldsProbe", "speed": 2, "enabled": true, "ignored": 1,
                        "alsoIgnored": "x"},
                       {"type": "OwnReader", "speed": 2, "strange": 1}]}]})");
    // Alphabetical, not in the order of the JSON text, since nlohmann::json keeps object keys
    // sorted. The template named is the root, Runner, though the component sits on its child Legs.
    const std::vector<std::string> expected = {
        "template Runner: FieldsProbe does not read \"alsoIgnored\"",
        "template Runner: FieldsProbe does not read \"ignored\""};
    EXPECT_EQ(Templates::unreadFields(t), expected);

    ASSERT_NE(Templates::instantiate(t), nullptr);
    const std::string& log = Log::captured();
    for (const std::string& line : expected)
        EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find("OwnReader does not read"), std::string::npos) << log;
    // The quotes belong to the search, because warnings put the key in quotes; a bare word could
    // match other log text.
    EXPECT_EQ(log.find("\"speed\""), std::string::npos) << log;
    EXPECT_EQ(log.find("\"enabled\""), std::string::npos) << log;
}

TEST_F(FieldsTest, Vec2TakesTwoNumbersAndKeepsItsDefaultOtherwise) {
    const auto d =
        nlohmann::json::parse(R"({"xyz": [1, 2, 3], "xy": [4, 5], "one": [6], "s": "7"})");
    Fields f(d);
    const struct {
        const char* key;
        Vec2 expected;
    } cases[] = {
        {"xyz", {1, 2}}, {"xy", {4, 5}}, {"one", {9, 8}}, {"s", {9, 8}}, {"absent", {9, 8}}};
    for (const auto& c : cases) {
        // Starts at values no case supplies, so a half-done read would show: "one" holds [6] and
        // must leave {9, 8}, not {6, 8}.
        Vec2 v{9, 8};
        f.getVec2(c.key, v);
        EXPECT_FLOAT_EQ(v.x, c.expected.x) << c.key;
        EXPECT_FLOAT_EQ(v.y, c.expected.y) << c.key;
    }
}

TEST_F(FieldsTest, NamedValuesAreTakenAndAnUnknownNameIsReportedToTheCaller) {
    const auto d = nlohmann::json::parse(R"({"known": "run", "unknown": "fly", "number": 1})");
    Fields f(d);
    // False means a string that is not in the list. A number or an absent key returns true and
    // leaves the value alone, as the other getters do with a wrong type.
    const struct {
        const char* key;
        bool known;
        Gait expected;
    } cases[] = {{"known", true, Gait::Run},
                 {"unknown", false, Gait::Walk},
                 {"number", true, Gait::Walk},
                 {"absent", true, Gait::Walk}};
    for (const auto& c : cases) {
        Gait g = Gait::Walk;
        EXPECT_EQ(f.getEnum(c.key, g, {{"walk", Gait::Walk}, {"run", Gait::Run}}), c.known)
            << c.key;
        EXPECT_EQ(g, c.expected) << c.key;
    }
}

TEST_F(FieldsTest, ABaseReaderCountsItsKeysButOnlyTheSubclassDecidesWhetherItIsJudged) {
    const auto t = nlohmann::json::parse(R"({"name": "Crate", "components": [
        {"type": "JudgedChild", "width": 1, "depth": 2, "extra": 3},
        {"type": "OwnReaderChild", "width": 1, "depth": 2, "extra": 3}]})");
    const std::vector<std::string> expected = {
        "template Crate: JudgedChild does not read \"extra\""};
    EXPECT_EQ(Templates::unreadFields(t), expected);

    JudgedChild c;
    c.load(t["components"][0]);
    EXPECT_FLOAT_EQ(c.width, 1.0f);
    EXPECT_FLOAT_EQ(c.depth, 2.0f);
}
