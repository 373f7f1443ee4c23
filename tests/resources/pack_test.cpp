// kalvet-pack: the same input gives the same bytes, and a broken source is an error that names
// the file and leaves OUT as it was.
#include "game_fixture.h"

#include "resources/asset/resource_info.h"

using namespace Util::Resource;

namespace {

// Maps each regular file's path relative to root to its bytes. The sorted map makes two trees
// compare equal whatever order the folders are walked in. Empty folders leave no entry, and a root
// that does not exist throws from the iterator, so a missing output cannot pass as an empty one.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (auto& f : fs::recursive_directory_iterator(root))
        if (f.is_regular_file()) out[fs::relative(f.path(), root).string()] = Engine::ReadFile(f.path());
    return out;
}

} // namespace

TEST_F(GameTest, PackingTwiceGivesTheSameBytesAndAListWithKindsModesAndDependencies) {
    Pack::PackApp(work / "src", work / "a");
    Pack::PackApp(work / "src", work / "b");
    EXPECT_EQ(Snapshot(work / "a"), Snapshot(work / "b"));
    auto list = ResourceInfoFileHelper::Load((work / "a" / "streaming" / "resourceslist").string());
    ASSERT_TRUE(list);
    auto& panel = list->m_data.at("Panel");
    EXPECT_EQ(panel->h, "ui.ab");
    // The vectors are compared element by element, so the order of the dependencies is checked as
    // well as the set.
    EXPECT_EQ(panel->allDeps, (std::vector<std::string>{"art.ab", "motion.ab"})) << "indirect ones too";
    EXPECT_EQ(list->m_data.at("LuaMain")->t, ResourceType::LuaScript);
    EXPECT_EQ(list->m_data.at("title_en")->l, LanguageType::English);
    EXPECT_EQ(list->m_data.at("game")->t, ResourceType::Proto);
}

TEST_F(GameTest, ABrokenSourceNamesTheFileAndLeavesOutAsItWas) {
    Pack::PackApp(work / "src", work / "out");
    // Taken after a good pack, so each failing case below is held against real output rather than
    // an empty folder.
    const auto before = Snapshot(work / "out");
    struct Case {
        const char* file;
        const char* text;
        const char* expected;
    } cases[] = {
        {"assets/ui/Bad.template.json", "{ \"name\": ", "assets/ui/Bad.template.json"},
        {"assets/ui/Bad.template.json", R"({"roots":[{"components":[{"$type":"No.Such.Class"}]}]})",
         "No.Such.Class"},
        {"assets/ui/Bad.template.json",
         R"({"roots":[{"components":[{"$type":"Engine.Animation","nope":1}]}]})", "nope"},
        {"assets/ui/Bad.template.json",
         R"({"roots":[{"components":[{"$type":"Engine.Animation","clips":[{"$asset":"gone"}]}]}]})", "gone"},
        {"assets/art/bad.clip.json", R"({"curves": 3})", "curves"},
        {"assets/art/bad.asset.json", R"({"$type": "GameStart"})", "no asset class"},
        {"assets/art/alpha.txt", "again", "the name 'alpha' is taken already"},
        {"assets/lua/Broken.lua", "function (", "assets/lua/Broken.lua"},
        {"assets/proto/bad.proto", "message {", "assets/proto/bad.proto"},
        {"assets/art/bad.variants.json", R"({"variants": [{"shader": "No/Such"}]})",
         "there is no shader 'No/Such'"},
    };
    // Each round adds one bad file to a source that has just packed without error, so the error
    // can only come from that file.
    for (auto& c : cases) {
        Write(c.file, c.text);
        // ADD_FAILURE does not stop the test, so the remaining cases still run. An exception of
        // another type is not caught here and ends the test as a failure.
        try {
            Pack::PackApp(work / "src", work / "out");
            ADD_FAILURE() << c.file << " was packed";
        } catch (const Pack::PackError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(c.expected), std::string::npos) << what;
            // The message must hold both the reason and the path: for bad.clip.json that is
            // "curves" and "assets/art/bad.clip.json".
            EXPECT_NE(what.find(c.file), std::string::npos) << what;
        }
        // The bad file has to go before the next round, or its error could be reported in place of
        // the one expected there.
        fs::remove(work / "src" / c.file);
        EXPECT_EQ(Snapshot(work / "out"), before);
    }
}

// Effects read vector fields as text; loading screens warm the shader variants a game lists.
TEST_F(GameTest, VectorFieldsAndShaderVariantCollectionsArePacked) {
    Write("assets/art/swirl.fga", "1,1,1,0,0,0,1,1,1,0,1,0,");
    Write(
        "assets/art/ShaderVariants.variants.json",
        R"({"variants": [{"shader": "Kalvet/Lit", "pass": "Forward", "keywords": ["_MAIN_LIGHT_SHADOWS"]}]})");
    Pack::PackApp(work / "src", work / "out");
    auto list = ResourceInfoFileHelper::Load((work / "out" / "streaming" / "resourceslist").string());
    ASSERT_TRUE(list);
    // Entries are listed by file name without folder or suffixes: swirl.fga becomes "swirl", and
    // ShaderVariants.variants.json loses both its endings.
    EXPECT_TRUE(list->m_data.count("swirl"));
    EXPECT_TRUE(list->m_data.count("ShaderVariants"));
}

TEST_F(GameTest, TheJavaSideNamedInTheSettingsIsPackedAndAMissingOrOutsideEntryIsAnError) {
    // The argument is pasted into the JSON array as raw text, so callers bring their own quotes.
    // That lets one call pass several entries and another pass the bare number 3.
    const auto app = [](const std::string& classPath) {
        return R"({"id": "com.example.java", "java": {"classPath": [)" + classPath + "]}}";
    };
    Write("java/game.jar", "PK-jar");
    Write("java/classes/com/example/A.class", "class");
    // One entry is a file, one a folder and one the source root itself; all three are accepted
    // together. The files keep their paths below the source when they reach the output.
    Write("app.json", app(R"("java/game.jar", "java/classes", ".")"));
    Pack::PackApp(work / "src", work / "out");
    EXPECT_EQ(Engine::ReadFile(work / "out/java/game.jar"), "PK-jar");
    EXPECT_EQ(Engine::ReadFile(work / "out/java/classes/com/example/A.class"), "class");

    // In turn: a file that is not there, a path that climbs out of the source, an absolute path,
    // and an entry that is no string. Each round overwrites app.json, so nothing has to be removed
    // between them.
    for (const char* entry : {R"("java/gone.jar")", R"("../outside.jar")", R"("/etc/hosts")", R"(3)"}) {
        Write("app.json", app(entry));
        try {
            Pack::PackApp(work / "src", work / "out");
            ADD_FAILURE() << entry << " was packed";
        } catch (const Pack::PackError& e) {
            EXPECT_NE(std::string(e.what()).find("java.classPath"), std::string::npos) << e.what();
        }
    }
}

// A template that names a data asset whose path sorts after it: the asset's class is known when
// the template is checked.
TEST_F(GameTest, ATemplateNamesADataAssetThatSortsAfterIt) {
    Write("assets/aa/Holder.template.json", R"({"name": "Holder", "roots": [{"name": "Holder",
        "components": [{"$type": "Engine.Animator", "runtimeAnimatorController": {"$asset": "ZController"}}]}]})");
    Write("assets/zz/ZController.asset.json", R"({"$type": "Engine.AnimatorController", "layers": []})");
    Pack::PackApp(work / "src", work / "out");
    auto list = ResourceInfoFileHelper::Load((work / "out" / "streaming" / "resourceslist").string());
    ASSERT_TRUE(list);
    // The controller's folder gives the bundle its name, assets/zz becoming zz.ab. The template's
    // own bundle is not among its dependencies.
    EXPECT_EQ(list->m_data.at("Holder")->allDeps, (std::vector<std::string>{"zz.ab"}));
}
