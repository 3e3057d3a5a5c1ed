/*
 * Reads the scene's JSON templates, controllers and pose files and its SVG pictures from the
 * source tree and checks that the names in one are found in the other, without starting the
 * engine. The lookup helpers return pointers into a parsed document, or null when nothing matches,
 * so the document has to outlive them. The tests walk from templates to sprites, skins, rigs and
 * poses, and last through the text of the pictures themselves. Slips of the same kind are mostly
 * gathered in a list and printed together, so that one run shows them side by side.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// The hero's forms, the pets and the hats as authored: every picture they name is drawn, every
// part a skin or a pose names is in its rig, and every state of their controllers has its pose.
// A slip here shows as a box in the game or a limb that never moves, and nothing else fails.

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const fs::path kScene = fs::path(TOBRIN_SOURCE_DIR) / "content" / "scene";

// Exceptions are off in the parse call, so a missing or malformed file gives a discarded value
// instead of throwing. Callers that can go on without the file test is_object() first.
json readJson(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return json::parse(text.str(), nullptr, false);
}

bool spriteExists(const std::string& name) {
    return fs::exists(kScene / "sprites" / (name + ".svg"));
}

// Looks at direct children only; with two of the same name the first one wins. The result points
// into `o`.
const json* child(const json& o, const std::string& name) {
    if (o.contains("children"))
        for (const json& c : o["children"])
            if (c.value("name", "") == name)
                return &c;
    return nullptr;
}

// Walks a slash-separated path one child at a time: for "A/B" it finds "A" under the form, then
// "B" under that, and returns it. The first step without a match ends the walk with null. An empty
// path does not mean the form itself; it looks for a child with an empty name.
const json* findPath(const json& form, const std::string& path) {
    const json* o = &form;
    std::size_t start = 0;
    while (o && start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        o = child(
            *o, path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            return o;
        start = slash + 1;
    }
    return nullptr;
}

// Returns the first component of the type, and serves both to read one and to ask whether the
// object has one.
const json* component(const json& o, const std::string& type) {
    if (o.contains("components"))
        for (const json& c : o["components"])
            if (c.value("type", "") == type)
                return &c;
    return nullptr;
}

// Goes down the whole tree, with `where` growing into the path shown in messages. A renderer
// without a sprite name counts as missing too. When `names` is given it receives each sprite name
// met, drawn or not.
void collectSprites(const json& o, const std::string& where, std::vector<std::string>& missing,
                    std::set<std::string>* names = nullptr) {
    if (const json* r = component(o, "SpriteRenderer")) {
        if (!spriteExists(r->value("sprite", "")))
            missing.push_back(where + ": " + r->value("sprite", ""));
        if (names)
            names->insert(r->value("sprite", ""));
    }
    if (o.contains("children"))
        for (const json& c : o["children"])
            collectSprites(c, where + "/" + c.value("name", ""), missing, names);
}

std::string lastName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// `key` must name an array in the catalogue, as the lookup on a const value neither adds it nor
// falls back to a default.
std::vector<std::string> catalogueNames(const char* key) {
    std::vector<std::string> out;
    const json catalogue = readJson(kScene / "texts" / "StoreCatalogue.json");
    for (const json& item : catalogue[key])
        out.push_back(item.value("name", ""));
    return out;
}

// Returns a copy, since the parsed file ends with the call. A null value means that no controller
// has the name.
json controllerNamed(const std::string& name) {
    const json all = readJson(kScene / "texts" / "AnimatorControllers.json");
    for (const json& c : all)
        if (c.value("name", "") == name)
            return c;
    return nullptr;
}

// The rig forms of a template: objects carrying a Rig, with their animator's controller.
struct Form {
    std::string where;
    // Points into the template it was found in, so that template must stay alive and in place.
    const json* obj;
};

// The search goes on below an object that has a rig, so a rig nested in another is listed as a
// form of its own.
void findForms(const json& o, const std::string& where, std::vector<Form>& out) {
    if (component(o, "Rig"))
        out.push_back({where, &o});
    if (o.contains("children"))
        for (const json& c : o["children"])
            findForms(c, where + "/" + c.value("name", ""), out);
}

const char* kTemplates[] = {"TobrinRunner", "Jetpack Dog", "Samurai Dog"};

}  // namespace

TEST(HeroArt, EveryPictureTheFormsThePetsAndTheHatsNameIsDrawn) {
    std::vector<std::string> missing;
    for (const char* t : kTemplates) {
        const json tpl = readJson(kScene / "templates" / (std::string(t) + ".json"));
        ASSERT_TRUE(tpl.is_object()) << t;
        collectSprites(tpl, t, missing);
    }
    // A hat's template has the hat's name and carries its renderer on the root object. An absent
    // template, an absent renderer and an undrawn picture are all reported alike.
    for (const std::string& hat : catalogueNames("hatCost")) {
        const json tpl = readJson(kScene / "templates" / (hat + ".json"));
        const json* r = tpl.is_object() ? component(tpl, "SpriteRenderer") : nullptr;
        if (!r || !spriteExists(r->value("sprite", "")))
            missing.push_back("hat " + hat);
    }
    std::string all;
    for (const std::string& m : missing)
        all += m + "\n";
    EXPECT_TRUE(missing.empty()) << all;
}

TEST(HeroArt, EverySkinResolvesOnEveryPartOfTheFormsThatWearIt) {
    const json tpl = readJson(kScene / "templates" / "TobrinRunner.json");
    const std::vector<std::string> skins = catalogueNames("skinCost");
    // Pins the size of the catalogue, so adding or removing a skin means changing this number as
    // well.
    ASSERT_EQ(skins.size(), 10u);
    int bodiesWithParts = 0;
    for (const char* formName : {"Normal", "T Rex", "Dancing Coffin", "Hoverboard"}) {
        const json* form = child(tpl, formName);
        ASSERT_TRUE(form) << formName;
        const json* body = component(*form, "Body");
        ASSERT_TRUE(body) << formName;
        const json parts = body->value("parts", json::array());
        // A body without a parts list is passed over. The count checked at the end keeps this from
        // hiding a list that was lost, since the loop would then pass with nothing tested.
        if (parts.empty())
            continue;
        ++bodiesWithParts;
        const json* head = findPath(*form, body->value("head", ""));
        EXPECT_TRUE(head && component(*head, "SpriteRenderer")) << formName << ": head";
        std::set<std::string> listed;
        for (const json& e : body->value("skinList", json::array()))
            listed.insert(e.value("skinName", ""));
        for (const std::string& skin : skins) {
            EXPECT_TRUE(listed.count(skin)) << formName << " lists no skin " << skin;
            for (const json& p : parts) {
                const std::string path = p.get<std::string>();
                const json* part = findPath(*form, path);
                ASSERT_TRUE(part && component(*part, "SpriteRenderer")) << formName << ": " << path;
                const std::string part_name = lastName(path);
                // A skin need not redraw each part: for a path ending in "Arm", either the picture
                // of "Arm" under the skin's own name or the one under "Tobrin" is enough.
                EXPECT_TRUE(spriteExists(skin + " " + part_name) ||
                            spriteExists("Tobrin " + part_name))
                    << skin << " " << part_name;
            }
        }
        // Extra renderers are parts that a single skin switches on. One that leaves out "enabled"
        // counts as switched on and fails below.
        for (const json& e : body->value("skinList", json::array()))
            for (const json& x : e.value("extraRends", json::array())) {
                const json* part = findPath(*form, x.get<std::string>());
                ASSERT_TRUE(part) << formName << ": " << x;
                const json* r = component(*part, "SpriteRenderer");
                ASSERT_TRUE(r) << x;
                // hidden until its skin is worn
                EXPECT_FALSE(r->value("enabled", true)) << x;
            }
    }
    EXPECT_EQ(bodiesWithParts, 2);  // the hero on foot and on the board
}

// True when each part path the pose moves is found under the form; the keys themselves are not
// looked at here.
bool resolves(const json& form, const json& pose) {
    for (const auto& [path, keys] : pose["parts"].items())
        if (!findPath(form, path))
            return false;
    return true;
}

TEST(HeroArt, EveryPosePartIsInItsRigAndEveryStateHasItsPose) {
    std::vector<std::string> problems;
    // Filled completely before the forms are searched, because each form holds a pointer into an
    // element. A later push_back could move the elements and leave those pointers dangling. The
    // map of users below relies on the list of forms in the same way.
    std::vector<json> templates;
    for (const char* t : kTemplates)
        templates.push_back(readJson(kScene / "templates" / (std::string(t) + ".json")));
    std::vector<Form> forms;
    for (std::size_t i = 0; i < templates.size(); ++i)
        findForms(templates[i], kTemplates[i], forms);
    EXPECT_EQ(forms.size(), 6u);  // four forms of the hero and the two dogs

    std::map<std::string, std::vector<const Form*>> users;  // pose file -> the forms it moves
    for (const Form& f : forms) {
        const std::string posesName = component(*f.obj, "Rig")->value("poses", "");
        // Entered before the file is checked, so a missing file also reaches the second pass,
        // which skips it because it has been reported here.
        users[posesName].push_back(&f);
        const json poses = readJson(kScene / "texts" / (posesName + ".json"));
        if (!poses.is_object() || !poses.contains("poses")) {
            problems.push_back(f.where + ": no pose file " + posesName);
            continue;
        }
        const json* anim = component(*f.obj, "Animator");
        if (!anim) {
            problems.push_back(f.where + ": no animator");
            continue;
        }
        // A controller is either written out in the template or given as a name to look up in the
        // shared controller file.
        const json& ctl = (*anim)["controller"];
        const json controller = ctl.is_string() ? controllerNamed(ctl.get<std::string>()) : ctl;
        for (const json& layer : controller.value("layers", json::array()))
            for (const json& state : layer.value("states", json::array())) {
                // States that name no pose are left out; the check is that a named pose exists and
                // fits.
                if (!state.contains("pose"))
                    continue;
                const std::string name = state["pose"].get<std::string>();
                // Two different slips: the pose file lacks the name, or it has the pose but this
                // form lacks a part the pose moves.
                if (!poses["poses"].contains(name))
                    problems.push_back(f.where + ": state " + state.value("name", "") +
                                       " names pose " + name + ", not in " + posesName);
                else if (!resolves(*f.obj, poses["poses"][name]))
                    problems.push_back(f.where + ": pose " + name + " moves a part it lacks");
            }
    }
    // every pose of a file fits at least one rig that reads it, and its keys run in order
    for (const auto& [posesName, readers] : users) {
        const json poses = readJson(kScene / "texts" / (posesName + ".json"));
        if (!poses.is_object() || !poses.contains("poses"))
            continue;
        for (const auto& [name, pose] : poses["poses"].items()) {
            // This is looser than the check above. Forms may share a pose file without having the
            // same parts, so one fitting rig is enough here, while a pose named by a state must
            // fit the very form that plays it.
            bool fits = false;
            for (const Form* f : readers)
                fits = fits || resolves(*f->obj, pose);
            if (!fits)
                problems.push_back(posesName + " " + name + ": fits none of its rigs");
            for (const auto& [path, keys] : pose["parts"].items()) {
                double last = -1;
                for (const json& k : keys) {
                    const double time = k.value("t", -1.0);
                    // Equal times are allowed: keys at 0, 0.5, 0.5 pass, while 0, 0.5, 0.4 report
                    // the last one. The small margin forgives rounding at the end of the pose, and
                    // a pose without a length has room only for keys at 0.
                    if (time < last || time > pose.value("length", 0.0) + 1e-6)
                        problems.push_back(posesName + " " + name + " " + path + ": key at " +
                                           std::to_string(time));
                    last = time;
                }
            }
        }
    }
    std::string all;
    for (const std::string& p : problems)
        all += p + "\n";
    EXPECT_TRUE(problems.empty()) << all;
}

TEST(HeroArt, PicturesKeepToWhatTheRasteriserDraws) {
    // the hero's, the forms', the pets' and the hats' pictures in every skin
    std::set<std::string> names;
    // collectSprites needs a list for missing pictures; this test ignores it, as the first one
    // already reports them.
    std::vector<std::string> unused;
    for (const char* t : kTemplates)
        collectSprites(readJson(kScene / "templates" / (std::string(t) + ".json")), t, unused,
                       &names);
    const std::vector<std::string> skins = catalogueNames("skinCost");
    for (const std::string& hat : catalogueNames("hatCost"))
        names.insert(hat);
    std::vector<std::string> problems;
    int files = 0;
    for (const auto& e : fs::directory_iterator(kScene / "sprites")) {
        const std::string stem = e.path().stem().string();
        bool ours = names.count(stem) > 0;
        // Searching backwards from position 0 is a prefix test. The space belongs to it: "Tobrin
        // Arm" counts as a picture of the skin "Tobrin", but "TobrinRunner" does not.
        for (const std::string& skin : skins)
            ours = ours || stem.rfind(skin + " ", 0) == 0;
        if (e.path().extension() != ".svg" || !ours)
            continue;
        ++files;
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        // A plain text search, not an XML parse, so an element is caught by its opening characters
        // wherever they stand in the file.
        for (const char* banned :
             {"<text", "<use", "<clipPath", "<mask", "<filter", "<image", "class=", "<style"})
            if (s.find(banned) != std::string::npos)
                problems.push_back(e.path().filename().string() + ": " + banned);
        std::size_t at = 0;
        // Finds the opening tag of a gradient, linear or radial, with id as its first attribute,
        // and reads on to the closing bracket. SVG takes bounding-box units when gradientUnits is
        // left out, so a tag without the attribute is reported as well. If no bracket follows, the
        // position becomes npos and the next search ends the loop.
        while ((at = s.find("Gradient id=", at)) != std::string::npos) {
            const std::size_t end = s.find('>', at);
            if (s.substr(at, end - at).find("gradientUnits=\"userSpaceOnUse\"") ==
                std::string::npos)
                problems.push_back(e.path().filename().string() + ": a bounding-box gradient");
            at = end;
        }
    }
    // Guards against an empty pass: if the folder or the naming changed and few pictures matched,
    // the checks above would find nothing wrong.
    EXPECT_GT(files, 130);
    std::string all;
    for (const std::string& p : problems)
        all += p + "\n";
    EXPECT_TRUE(problems.empty()) << all;
}
