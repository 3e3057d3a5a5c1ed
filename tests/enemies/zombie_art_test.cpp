/*
 * Opens the scene bundle and checks, on the raw template JSON, that the zombie family's art fits
 * together before anything is instantiated. SetUp opens the bundle; templateData fetches one
 * template's JSON, and the static helpers search that tree by component type, child name or slash
 * path. One test walks whole templates looking at sprites and colliders, the other reads each pose
 * sheet and looks its part paths up in the rigged forms. The helpers return pointers into the
 * JSON, so a test keeps its template in a local for as long as it uses them.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/Log.h"
#include "platform/io/Assets.h"
#include "platform/io/Bundle.h"
#include "platform/io/Paths.h"

namespace {

using nlohmann::json;

// The zombie family's drawn parts as packed in the scene bundle: every picture they name exists,
// every pose keys parts the form really has, and no drawn part carries physics.
class ZombieArtTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Log::setQuiet(true);
        platform::Paths::setStreamingAssets(std::string(TOBRIN_BIN_DIR) + "/StreamingAssets");
        store = std::make_unique<platform::BundleStore>(platform::Paths::bundleFolder());
        scene = store->openNow("scene");
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use scene
        // without checking it again.
        ASSERT_TRUE(scene);
    }

    // Gives a null JSON value when the bundle has no such template, which the callers' is_object
    // check or path lookup then reports by name.
    json templateData(const std::string& name) {
        platform::TemplateAsset* t = scene->load<platform::TemplateAsset>(name);
        return t ? t->data : json();
    }

    // Treats a missing key, or one that is not an array, as an empty list, so leaf objects need no
    // special case. The empty list is static because a reference to it is returned.
    static const json& list(const json& obj, const char* key) {
        static const json none = json::array();
        const auto it = obj.find(key);
        return it != obj.end() && it->is_array() ? *it : none;
    }

    // Looks at this object's own components, not those of its children; the first match wins and
    // null means none.
    static const json* component(const json& obj, const std::string& type) {
        for (const json& c : list(obj, "components"))
            if (c.value("type", std::string()) == type)
                return &c;
        return nullptr;
    }

    static const json* child(const json& obj, const std::string& name) {
        for (const json& c : list(obj, "children"))
            if (c.value("name", std::string()) == name)
                return &c;
        return nullptr;
    }

    // The object at a part path ("Torso", "Torso/Arm") under `form`.
    static const json* at(const json& form, const std::string& path) {
        const json* o = &form;
        size_t from = 0;
        // For "Torso/Arm" the first pass takes "Torso" and moves from to 6, the second takes "Arm"
        // and stops for want of a slash. A name that isn't found makes o null, which ends the loop
        // and becomes the answer.
        while (o && from <= path.size()) {
            const size_t slash = path.find('/', from);
            o = child(*o, path.substr(
                              from, slash == std::string::npos ? std::string::npos : slash - from));
            if (slash == std::string::npos)
                break;
            from = slash + 1;
        }
        return o;
    }

    // Visits a parent before its children and builds the path from names on the way down, so a
    // failure message can say where in the template the part sits.
    template <typename Visit>
    static void walk(const json& obj, const std::string& path, const Visit& visit) {
        visit(obj, path);
        for (const json& c : list(obj, "children"))
            walk(c, path + "/" + c.value("name", std::string()), visit);
    }

    std::unique_ptr<platform::BundleStore> store;
    platform::Bundle* scene = nullptr;
};

const char* const kTemplates[] = {"Zombie",      "Horde",          "Bat Zombies",
                                  "Bomb Zombie", "Poppins Zombie", "Balloon"};

TEST_F(ZombieArtTest, EveryPartDrawsAPictureTheBundleHasAndCarriesNoPhysics) {
    for (const char* name : kTemplates) {
        const json t = templateData(name);
        ASSERT_TRUE(t.is_object()) << name;
        int sprites = 0;
        walk(t, name, [&](const json& obj, const std::string& path) {
            if (const json* s = component(obj, "SpriteRenderer")) {
                ++sprites;
                const std::string sprite = s->value("sprite", std::string());
                // EXPECT rather than ASSERT, since an ASSERT would only leave the lambda and not
                // the test; this way one run lists every bad part.
                EXPECT_TRUE(scene->load<platform::SpriteAsset>(sprite)) << path << ": " << sprite;
                for (const char* physics : {"BoxCollider2D", "CircleCollider2D", "Rigidbody2D"})
                    EXPECT_FALSE(component(obj, physics)) << path << " draws and has " << physics;
            }
            EXPECT_FALSE(component(obj, "ShapeRenderer")) << path << " is still a shape";
        });
        // Without this, a template that has no sprites at all would pass, because the checks above
        // would never run.
        EXPECT_GT(sprites, 0) << name;
    }
}

TEST_F(ZombieArtTest, EveryPoseKeysPartsOfItsForm) {
    struct Case {
        const char* templateName;
        std::vector<std::string> forms;  // paths of the rigged forms in the template
        const char* poses;
        int looks;  // children "Look n" under each form, 0 when the parts hang off the form
    } cases[] = {
        {"Zombie", {"Body"}, "Poses Zombie", 12},
        {"Horde", {"Zombie 1", "Zombie 2", "Zombie 3", "Zombie 4", "Zombie 5"}, "Poses Horde", 12},
        {"Bat Zombies", {"Bat 1/Body", "Bat 2/Body", "Bat 3/Body"}, "Poses Bat", 0},
        {"Bomb Zombie", {"Body"}, "Poses Balloon", 0},
        {"Poppins Zombie", {"Body"}, "Poses Balloon", 0},
    };
    for (const Case& c : cases) {
        const json t = templateData(c.templateName);
        platform::TextAsset* text = scene->load<platform::TextAsset>(c.poses);
        ASSERT_TRUE(text) << c.poses;
        // With exceptions turned off, broken JSON gives a discarded value. It contains no "poses"
        // key, so the next assertion catches it; that key must exist before the const lookup in
        // the loop below.
        const json poses = json::parse(text->text, nullptr, false);
        ASSERT_TRUE(poses.contains("poses")) << c.poses;
        for (const std::string& formPath : c.forms) {
            const json* form = at(t, formPath);
            ASSERT_TRUE(form) << c.templateName << "/" << formPath;
            const json* rig = component(*form, "Rig");
            ASSERT_TRUE(rig) << formPath;
            // The form has to name the very sheet checked here, or the part paths would be
            // compared with a rig that plays other poses.
            EXPECT_EQ(rig->value("poses", std::string()), c.poses);
            ASSERT_TRUE(component(*form, "Animator")) << formPath;
            for (int i = 1; i <= c.looks; ++i)
                EXPECT_TRUE(child(*form, "Look " + std::to_string(i))) << formPath << " " << i;
            for (const auto& [poseName, pose] : poses["poses"].items()) {
                EXPECT_GT(pose.value("length", 0.0), 0) << poseName;
                for (const auto& [partPath, keys] : pose["parts"].items()) {
                    ASSERT_FALSE(keys.empty()) << poseName << " " << partPath;
                    if (partPath.rfind("*/", 0) == 0) {
                        for (int i = 1; i <= c.looks; ++i) {
                            const json* look = child(*form, "Look " + std::to_string(i));
                            EXPECT_TRUE(look && at(*look, partPath.substr(2)))
                                << c.templateName << " " << poseName << " " << partPath << " " << i;
                        }
                    } else {
                        EXPECT_TRUE(at(*form, partPath))
                            << c.templateName << " " << poseName << " " << partPath;
                    }
                }
            }
        }
    }
}

}  // namespace
