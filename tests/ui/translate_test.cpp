/*
 * Checks how a key becomes text in the applied language: which language is chosen at the start,
 * how a language file is read, and how text controls follow a change. TranslateTest writes small
 * language files into a fresh folder, so each test decides which languages exist. Files and stored
 * choice have to be in place before startManager, because the manager reads them as soon as its
 * component is added. Results are read from GetString, the text controls, the captured log and the
 * settings file. FirstStartTest instead goes through the RunTest start with the build's own files.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "boot/AssetBundle_Manager.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/io/Paths.h"
#include "platform/system/Resources.h"
#include "platform/system/SystemInfo.h"
#include "platform/ui/UiText.h"
#include "services/DataManager.h"
#include "services/FirebaseManager.h"
#include "tests/core/RunFixture.h"
#include "tests/support/TestFolder.h"
#include "ui/HUDButtons.h"
#include "ui/HUD_Manager.h"
#include "ui/TranslateManager.h"
#include "ui/TranslateText.h"

using namespace tobrin;
using platform::GameObject;
using platform::UiText;
namespace fs = std::filesystem;

namespace {

// The desktop's locale variables, set for one test and put back after it.
class LocaleVariables {
public:
    // A variable that is not set gets no entry, which keeps it apart from one that is set but
    // empty. The values are copied because the pointer from getenv may not survive a later setenv.
    LocaleVariables() {
        for (const char* v : kNames)
            if (const char* value = std::getenv(v))
                saved_[v] = value;
    }
    ~LocaleVariables() {
        for (const char* v : kNames) {
            auto it = saved_.find(v);
            // No entry means the variable did not exist before the test, so it is removed rather
            // than set to an empty value.
            if (it == saved_.end())
                ::unsetenv(v);
            else
                ::setenv(v, it->second.c_str(), 1);
        }
    }
    // An empty argument removes the variable, so a test can describe a desktop that lacks it.
    void set(const std::string& lcAll, const std::string& lcMessages, const std::string& lang) {
        auto put = [](const char* name, const std::string& value) {
            if (value.empty())
                ::unsetenv(name);
            else
                ::setenv(name, value.c_str(), 1);
        };
        put("LC_ALL", lcAll);
        put("LC_MESSAGES", lcMessages);
        put("LANG", lang);
    }

private:
    // Saving and restoring both go through this list, so a variable that set() changes has to be
    // named here too.
    static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::map<std::string, std::string> saved_;
};

// The element name is separate from the file name, so a test can make the two disagree. The
// entries go in as they are, without escaping, and must already be XML.
std::string languageFile(const std::string& element, const std::string& entries) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<languages>\n <" + element + ">\n" +
           entries + "\n </" + element + ">\n</languages>\n";
}

// Each test runs on its own data and resources folders and starts the managers itself, after
// changing the files it needs to change.
class TranslateTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Log::setQuiet(true);
        platform::Log::setCapture(true);
        platform::Log::clearCaptured();
        folder = freshTestFolder("tobrin-translate");
        fs::create_directories(folder / "data");
        fs::create_directories(folder / "Resources" / "Languages");
        platform::Paths::setDataFolder((folder / "data").string());
        platform::Resources::setFolder((folder / "Resources").string());
        // There is no French file in the folder, so a test that stores no language, or an unusable
        // one, ends up with the default, Spanish.
        locale.set("fr_FR.UTF-8", "", "");
        engine = std::make_unique<platform::Engine>();
        engine->scenes().createScene("Persistent");
        GameObject::create("FirebaseManager")->addComponent<FirebaseManager>();
        GameObject::create("Asset Bundle Manager")->addComponent<AssetBundle_Manager>();
        // Each file also holds the languages' names as keys, which the language button's label
        // needs. The padded entry has a line break and spaces around its text on purpose.
        write("English", languageFile("English", R"(  <string name="English">English</string>
  <string name="Spanish">Spanish</string>
  <string name="greeting">Hello</string>
  <string name="padded">
     Run!   </string>
  <string name="kill">Kill # zombies</string>)"));
        write("Spanish", languageFile("Spanish", R"(  <string name="English">Inglés</string>
  <string name="Spanish">Español</string>
  <string name="greeting">Hola</string>
  <string name="padded">¡Corre!</string>
  <string name="kill">Mata # zombis</string>)"));
    }
    void TearDown() override {
        // The objects go first, while folders and log are still the test's own. After that the
        // process-wide settings are undone, as they would carry over into the next test.
        engine.reset();
        HUDButtons::optionsMenuInstance = nullptr;
        platform::Resources::setFolder("");
        platform::Log::setCapture(false);
        platform::Log::clearCaptured();
        fs::remove_all(folder);
    }
    void write(const std::string& name, const std::string& text) {
        // The stream is a temporary, so the file is closed and complete when the statement ends. A
        // file of the same name is replaced, which lets a test swap the English file from SetUp
        // for its own.
        std::ofstream(folder / "Resources" / "Languages" / (name + ".xml"), std::ios::binary)
            << text;
    }
    DataManager* startData(const std::string& stored = "") {
        auto* dm = GameObject::create("DataManager")->addComponent<DataManager>();
        // Set directly, without a settings file. It has to happen before startManager, which takes
        // the stored language into account when it chooses.
        dm->localData.language = stored;
        return dm;
    }
    // The language is applied while the component is being added, so the tests can check the
    // result without running a frame.
    TranslateManager* startManager() {
        return GameObject::create("TranslateManager")->addComponent<TranslateManager>();
    }
    // Searches everything captured since the last clearCaptured, so a test that cares about one
    // call clears the log just before it.
    bool logged(const std::string& text) const {
        return platform::Log::captured().find(text) != std::string::npos;
    }
    // A text control with a key, as a template makes it.
    TranslateText* text(const std::string& key, bool blocked = false) {
        GameObject* go = GameObject::create("Text " + key);
        go->addComponent<UiText>();
        auto* t = go->addComponent<TranslateText>();
        t->textTag = key;
        t->blocked = blocked;
        // Key and blocked flag are set only after the component was added, so the text has to be
        // asked for again here.
        t->UpdateText();
        return t;
    }

    fs::path folder;
    // Constructed before SetUp runs and destroyed after TearDown, so it saves and restores the
    // values from outside the test.
    LocaleVariables locale;
    std::unique_ptr<platform::Engine> engine;
};

TEST_F(TranslateTest, ATranslationIsReturnedWithoutItsSurroundingSpaceAndLineBreaks) {
    startData("English");
    startManager();
    EXPECT_EQ(TranslateManager::GetString("padded"), "Run!");
    EXPECT_EQ(TranslateManager::GetString("greeting"), "Hello");
}

// The order of choice is the stored language, then LC_ALL, LC_MESSAGES and LANG, then Spanish. A
// locale whose language has no file counts as no answer.
TEST_F(TranslateTest, TheStartingLanguageComesFromTheStoredOneElseTheDeviceElseTheDefault) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* stored;
        const char* expected;
    };
    const Case cases[] = {
        {"fr_FR.UTF-8", "", "", "", "Spanish"},         // no French file: the default
        {"", "", "", "", "Spanish"},                    // no locale at all
        {"", "en_GB", "es_ES.UTF-8", "", "English"},    // LC_MESSAGES before LANG
        {"", "", "en_US.UTF-8", "", "English"},         // LANG alone
        {"es_ES.UTF-8", "en_GB", "", "", "Spanish"},    // LC_ALL first
        {"en_GB.UTF-8", "", "", "Spanish", "Spanish"},  // a stored choice wins
        {"fr_FR.UTF-8", "", "", "English", "English"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lcAll) + "|" + c.lcMessages + "|" + c.lang + "|" + c.stored);
        locale.set(c.lcAll, c.lcMessages, c.lang);
        const fs::path settings = folder / "data" / "data.dat";
        // Without the removal, the file written in an earlier pass would satisfy the exists check
        // below.
        fs::remove(settings);
        DataManager* dm = startData(c.stored);
        TranslateManager* tm = startManager();
        EXPECT_EQ(tm->currentLangAsset, c.expected);
        EXPECT_EQ(tm->GetLanguageByIndex(tm->currentLangIndex), c.expected);
        EXPECT_EQ(dm->localData.language, c.expected) << "the language applied is stored";
        EXPECT_TRUE(fs::exists(settings)) << "applying the language writes the settings";
        // Both objects must be gone before the next pass, as a second manager beside a living one
        // destroys itself. The frame completes the destruction.
        GameObject::destroy(tm->gameObject());
        GameObject::destroy(dm->gameObject());
        engine->frame();
    }
}

// Only the part before the territory, encoding or modifier counts: "de_DE@euro" is cut to "de" and
// gives German. Locales without a known language give an empty name.
TEST_F(TranslateTest, TheLocaleNamesItsLanguageInEnglish) {
    const std::pair<const char*, const char*> cases[] = {
        {"es_ES.UTF-8", "Spanish"},
        {"en_GB", "English"},
        {"de_DE@euro", "German"},
        {"pt-BR", "Portuguese"},
        {"C", ""},
        {"POSIX", ""},
        {"xx_YY", ""},
        {"", ""},
    };
    for (const auto& [localeText, name] : cases)
        EXPECT_EQ(platform::SystemInfo::languageOfLocale(localeText), name) << localeText;
}

TEST_F(TranslateTest, AMissingKeyWarnsAndReadsEmpty) {
    startData("English");
    startManager();
    // Drops the lines logged during the start, so the warning found below must come from this
    // lookup.
    platform::Log::clearCaptured();
    EXPECT_EQ(TranslateManager::GetString("no_such_key"), "");
    EXPECT_TRUE(logged("La cadena no existe: *no_such_key*"));
}

// Unlike a key missing from a loaded table, which reads empty, a key asked for with no manager at
// all comes back unchanged.
TEST_F(TranslateTest, WithoutAManagerAKeyReadsAsItself) {
    EXPECT_EQ(TranslateManager::GetString("greeting"), "greeting");
}

TEST_F(TranslateTest, HashesAreReplacedEverywhereInTheText) {
    startData("English");
    startManager();
    TranslateText* t = text("kill");
    t->SymbolModify("#", "100");
    EXPECT_EQ(t->GetText()->text, "Kill 100 zombies");
    // Written by hand to show that SymbolModify works on the text as it stands. Starting again
    // from the key would give "Kill 100 zombies".
    t->GetText()->text = "# of #";
    t->SymbolModify("#", "100");
    EXPECT_EQ(t->GetText()->text, "100 of 100");
}

TEST_F(TranslateTest, ALanguageChangeRewritesEveryTextButABlockedOne) {
    startData("English");
    TranslateManager* tm = startManager();
    TranslateText* free = text("greeting");
    TranslateText* blocked = text("greeting", true);
    // A text of its own makes the check meaningful: any rewrite by the language change would
    // replace it with "Hola".
    blocked->GetText()->text = "written by code";
    EXPECT_EQ(free->GetText()->text, "Hello");
    tm->SetLanguage("Spanish");
    EXPECT_EQ(free->GetText()->text, "Hola");
    EXPECT_EQ(blocked->GetText()->text, "written by code");
}

TEST_F(TranslateTest, AFileWithoutItsLanguageElementGivesAnEmptyTableButTheChoiceIsStored) {
    // The file is named English but holds a Spanish element, so it is listed as a language and its
    // entries are still not found.
    write("English", languageFile("Spanish", R"(<string name="greeting">Hola</string>)"));
    DataManager* dm = startData("Spanish");
    TranslateManager* tm = startManager();
    platform::Log::clearCaptured();
    tm->SetLanguage("English");
    EXPECT_TRUE(logged("El lenguaje especificado no existe: English"));
    EXPECT_TRUE(tm->hashtable.empty());
    // The old table must not show through: "Hola" from the Spanish start would mean that its
    // entries were kept.
    EXPECT_EQ(TranslateManager::GetString("greeting"), "");
    EXPECT_EQ(dm->localData.language, "English");
}

TEST_F(TranslateTest, MalformedAndOversizedFilesAreLeftOutWithALogLine) {
    // The first file ends before its outer elements are closed, and the second closes two elements
    // in crossed order. Neither is well-formed XML.
    write("Broken", "<languages><Broken><string name=\"a\">A</string>");
    write("Wrong", "<languages><Wrong><string name=\"a\">A</Wrong></string></languages>");
    // The filler alone is as long as the limit, so the elements around it push the file over.
    std::string big = languageFile("Big", std::string(TranslateManager::kMaxFileBytes, ' '));
    write("Big", big);
    DataManager* dm = startData("Broken");
    TranslateManager* tm = startManager();
    EXPECT_EQ(tm->GetLanguagesLength(), 2);
    EXPECT_EQ(tm->GetLanguageByIndex(0), "English");
    EXPECT_EQ(tm->GetLanguageByIndex(1), "Spanish");
    for (const char* name : {"Broken", "Wrong", "Big"})
        EXPECT_TRUE(logged(std::string("language file Languages/") + name + ".xml refused"))
            << name;
    // The stored choice has no readable file: chosen again (no French file: the default).
    EXPECT_TRUE(logged("the stored language Broken has no file"));
    EXPECT_EQ(dm->localData.language, "Spanish");
    EXPECT_EQ(TranslateManager::GetString("greeting"), "Hola");
}

// A reader that called itself for each level would go 100000 calls deep and could exhaust the
// stack. The tags add up to 700000 bytes, and the length check shows that the file was not refused
// for its size. The entry after the nested one proves that reading goes on at the right place.
TEST_F(TranslateTest, ADeeplyNestedEntryIsReadWithoutGoingDownItsDepth) {
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<b>";
    for (int i = 0; i < 100000; ++i)
        deep += "</b>";
    write("English", languageFile("English", "<string name=\"greeting\">Hi" + deep +
                                                 "</string><string name=\"after\">A</string>"));
    startData("English");
    TranslateManager* tm = startManager();
    EXPECT_EQ(tm->GetLanguagesLength(), 2);
    EXPECT_EQ(TranslateManager::GetString("greeting"), "Hi");
    EXPECT_EQ(TranslateManager::GetString("after"), "A");
}

TEST_F(TranslateTest, ADuplicateKeyKeepsTheFirstAndEntriesWithoutANameAreSkipped) {
    write("English", languageFile("English", R"(<string name="a">first</string>
<string name="a">second</string>
<string>nameless</string>)"));
    startData("English");
    TranslateManager* tm = startManager();
    EXPECT_EQ(TranslateManager::GetString("a"), "first");
    // Three entries go in and one remains: the repeated key and the nameless entry each leave a
    // log line instead.
    EXPECT_EQ(tm->hashtable.size(), 1u);
    EXPECT_TRUE(logged("occurs twice"));
    EXPECT_TRUE(logged("has no name"));
}

TEST_F(TranslateTest, ASecondManagerDestroysItsOwnObject) {
    startData("English");
    TranslateManager* first = startManager();
    // The other name lets find tell the two objects apart. The whole object has to disappear, not
    // just its component, and that takes a frame.
    GameObject* second = GameObject::create("TranslateManager 2");
    second->addComponent<TranslateManager>();
    engine->frame();
    EXPECT_EQ(TranslateManager::instance.get(), first);
    EXPECT_EQ(GameObject::find("TranslateManager 2"), nullptr);
}

TEST_F(TranslateTest, TheLanguageButtonStepsThroughTheFilesAndWraps) {
    write("Catalan", languageFile("Catalan", R"(  <string name="English">Anglès</string>
  <string name="Spanish">Espanyol</string>
  <string name="Catalan">Català</string>)"));
    DataManager* dm = startData("Spanish");
    TranslateManager* tm = startManager();
    GameObject* options = GameObject::create("Options Menu");
    // Set by hand in place of a built options menu. TearDown clears this static pointer again.
    HUDButtons::optionsMenuInstance = options->addComponent<HUDButtons>();
    GameObject* label = GameObject::create("languageText");
    label->setParent(options);
    label->addComponent<UiText>();
    // The template's label translates the first language's name until the button sets it.
    auto* labelKey = label->addComponent<TranslateText>();
    labelKey->textTag = "English";
    HUD_Manager* hud = GameObject::create("HUD")->addComponent<HUD_Manager>();
    ASSERT_EQ(tm->GetLanguagesLength(), 3);  // Catalan, English, Spanish by name
    ASSERT_EQ(tm->currentLangIndex, 2);

    // With three files the index goes from 2 to 0, then to 1 and back to 2.
    hud->SwapLanguage();  // past the last: the first
    EXPECT_EQ(tm->currentLangIndex, 0);
    EXPECT_EQ(dm->localData.language, "Catalan");
    // The label looks up the new language's name in that language's own file, so Catalan reads
    // "Català".
    EXPECT_EQ(label->getComponent<UiText>()->text, "Català");
    hud->SwapLanguage();
    EXPECT_EQ(dm->localData.language, "English");
    EXPECT_EQ(label->getComponent<UiText>()->text, "English");
    hud->SwapLanguage();
    EXPECT_EQ(dm->localData.language, "Spanish");
    EXPECT_EQ(label->getComponent<UiText>()->text, "Español");
    labelKey->UpdateText();  // the screen opens again
    // Shows that the button changed the label's key and not only its text: the first key,
    // "English", would read "Inglés" here.
    EXPECT_EQ(label->getComponent<UiText>()->text, "Español");
}

}  // namespace

namespace {

// The program's own start: the languages come from the build's resources folder.
class FirstStartTest : public RunTest {
protected:
    void SetUp() override {
        // The start inside RunTest::SetUp already chooses the language, so the locale has to be
        // set before it.
        locale.set("", "", "en_GB.UTF-8");
        RunTest::SetUp();
        // Done after the base set-up, because the test expects the translation "Seed" and not the
        // key.
        tobrin::TranslateManager::showKeys = false;
    }
    LocaleVariables locale;
};

TEST_F(FirstStartTest, TheDesktopsLanguageIsAppliedStoredAndSavedAtTheFirstStart) {
    TranslateManager* tm = TranslateManager::instance.get();
    ASSERT_NE(tm, nullptr);
    // A lower bound, so that a language added to the build does not break the test.
    EXPECT_GE(tm->GetLanguagesLength(), 2);
    EXPECT_EQ(tm->currentLangAsset, "English");
    EXPECT_EQ(DataManager::instance->localData.language, "English");
    EXPECT_TRUE(std::filesystem::exists(data / "data.dat"));
    EXPECT_EQ(TranslateManager::GetString("seed"), "Seed");
    EXPECT_FALSE(logged("La cadena no existe")) << platform::Log::captured();
}

}  // namespace
