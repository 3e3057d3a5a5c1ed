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
    int lanes = 3;
    bool fast = false;
    std::string label = "none";
    void load(const nlohmann::json& d) override {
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
    void load(const nlohmann::json& d) override { speed = d.value("speed", speed); }
};

class FieldsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ComponentRegistry::add<FieldsProbe>("FieldsProbe");
        ComponentRegistry::add<OwnReader>("OwnReader");
        Log::setCapture(true);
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
    const std::vector<std::string> expected = {
        "template Runner: FieldsProbe does not read \"alsoIgnored\"",
        "template Runner: FieldsProbe does not read \"ignored\""};
    EXPECT_EQ(Templates::unreadFields(t), expected);

    ASSERT_NE(Templates::instantiate(t), nullptr);
    const std::string& log = Log::captured();
    for (const std::string& line : expected)
        EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find("OwnReader does not read"), std::string::npos) << log;
    EXPECT_EQ(log.find("\"speed\""), std::string::npos) << log;
    EXPECT_EQ(log.find("\"enabled\""), std::string::npos) << log;
}
