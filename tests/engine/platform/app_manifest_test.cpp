#include "engine/platform/app_manifest.h"

#include "engine/base/error.h"
#include "engine/platform/scratch.h"

#include <gtest/gtest.h>

using namespace Engine;
using Engine::Testing::ScratchFolder;

namespace {
const char* kSample = R"({
  "id": "com.example.tiles",
  "name": "Tiles",
  "version": "1.4.2",
  "server": { "host": "127.0.0.1", "port": 8887, "secure": false, "timeout": 2.5,
              "playerBase": 4294967296 },
  "analytics": { "appKey": "k-8d1f0e" }
})";
}

TEST(AppManifest, ReadsItsIdentityAndSettingsByDottedKey) {
    ScratchFolder dir;
    WriteFileAtomically(dir / "app.json", kSample);
    const AppManifest m = AppManifest::Load(dir.Path());
    EXPECT_EQ(m.Id(), "com.example.tiles");
    EXPECT_EQ(m.Name(), "Tiles");
    EXPECT_EQ(m.Version(), "1.4.2");
    EXPECT_EQ(m.GetString("server.host"), "127.0.0.1");
    EXPECT_EQ(m.GetInt("server.port", 1), 8887);
    EXPECT_FALSE(m.GetBool("server.secure", true));
    EXPECT_EQ(m.GetFloat("server.timeout"), 2.5);
    EXPECT_EQ(m.GetFloat("server.port"), 8887.0); // an integer reads as a float
    EXPECT_EQ(m.GetInt64("server.playerBase"), 4294967296);
    EXPECT_EQ(m.GetString("analytics.appKey"), "k-8d1f0e");
    // Missing, at any depth: the fallback.
    EXPECT_EQ(m.GetInt("server.retries", 3), 3);
    EXPECT_EQ(m.GetString("store.url", "none"), "none");
    EXPECT_FALSE(m.Has("store"));
    EXPECT_TRUE(m.Has("server.port"));

    const AppManifest bare = AppManifest::Parse(R"({"id": "a"})");
    EXPECT_EQ(bare.Name(), "a");
    EXPECT_EQ(bare.Version(), "0.0.0");
}

TEST(AppManifest, AWrongKindNamesTheFileAndKeyButNeverTheValue) {
    const AppManifest m = AppManifest::Parse(kSample, "apps/tiles/app.json");
    struct Case {
        std::function<void()> read;
        const char* expected;
    };
    const Case cases[] = {
        {[&] { m.GetInt("analytics.appKey"); }, "\"analytics.appKey\" must be a 64-bit integer"},
        {[&] { m.GetInt("server.playerBase"); }, "\"server.playerBase\" must be a 32-bit integer"},
        {[&] { m.GetInt("server.timeout"); }, "\"server.timeout\""},
        {[&] { m.GetString("server.port"); }, "\"server.port\" must be a string"},
        {[&] { m.GetBool("server.host"); }, "\"server.host\" must be true or false"},
        {[&] { m.GetString("analytics.appKey.x"); }, "\"analytics.appKey\" is not an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        try {
            c.read();
            ADD_FAILURE() << "no error";
        } catch (const FormatError& e) {
            EXPECT_TRUE(e.Message().starts_with("apps/tiles/app.json: ")) << e.Message();
            EXPECT_NE(e.Message().find(c.expected), std::string::npos) << e.Message();
            EXPECT_EQ(e.Message().find("k-8d1f0e"), std::string::npos);
            EXPECT_EQ(e.Message().find("127.0.0.1"), std::string::npos);
        }
    }
}

TEST(AppManifest, LayerAndSortingLayerNamesAreCheckedWhenRead) {
    const AppManifest m = AppManifest::Parse(
        R"({"id": "a", "layers": {"Role": 8, "UIPopUp": 31}, "sortingLayers": ["Back", "Default", "FULL-UI"]})");
    EXPECT_EQ(m.LayerNames(), (std::vector<std::pair<int, std::string>>{{8, "Role"}, {31, "UIPopUp"}}));
    EXPECT_EQ(m.SortingLayerNames(), (std::vector<std::string>{"Back", "Default", "FULL-UI"}));
    EXPECT_EQ(AppManifest::Parse(R"({"id": "a", "sortingLayers": ["FULL-UI"]})").SortingLayerNames(),
              (std::vector<std::string>{"Default", "FULL-UI"}))
        << "Default first when the list leaves it out";
    EXPECT_EQ(AppManifest::Parse(R"({"id": "a"})").SortingLayerNames(), std::vector<std::string>{"Default"});
    const std::pair<const char*, const char*> bad[] = {
        {R"("layers": {"Role": 5})", "\"layers.Role\" must be a layer number from 6 to 31"},
        {R"("layers": {"Role": 32})", "\"layers.Role\" must be a layer number from 6 to 31"},
        {R"("layers": {"Role": "8"})", "\"layers.Role\" must be a layer number"},
        {R"("layers": {"UI": 8})", "\"layers.UI\" is a built-in layer's name"},
        {R"("layers": {"A": 8, "B": 8})", "\"layers.B\" names a layer that has a name already"},
        {R"("layers": ["Role"])", "\"layers\" must be an object"},
        {R"("sortingLayers": ["A", "A"])", "\"sortingLayers[1]\" repeats a name"},
        {R"("sortingLayers": ["A", ""])", "\"sortingLayers[1]\" must be a name"},
        {R"("sortingLayers": "A")", "\"sortingLayers\" must be a list"},
    };
    for (const auto& [json, expected] : bad) {
        SCOPED_TRACE(json);
        try {
            AppManifest::Parse(std::string(R"({"id": "a", )") + json + "}", "app.json");
            ADD_FAILURE() << "no error";
        } catch (const FormatError& e) {
            EXPECT_NE(e.Message().find(expected), std::string::npos) << e.Message();
        }
    }
}

TEST(AppManifest, AnIdMustBeAbleToNameAFolder) {
    for (const char* id : {"com.example.tiles", "a", "A-1_b.c"})
        EXPECT_TRUE(AppManifest::IsValidId(id)) << id;
    const std::string tooLong(129, 'a');
    for (std::string id : {std::string(), std::string(".."), std::string("../x"), std::string(".hidden"),
                           std::string("a/b"), std::string("a b"), std::string("-x"), tooLong}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(AppManifest::IsValidId(id));
        const std::string text = R"({"id": ")" + id + R"("})";
        try {
            AppManifest::Parse(text);
            ADD_FAILURE() << "no error";
        } catch (const FormatError& e) {
            if (!id.empty()) EXPECT_EQ(e.Message().find(id), std::string::npos) << e.Message();
        }
    }
    EXPECT_THROW(AppManifest::Parse(R"({"name": "x"})"), FormatError);
    EXPECT_THROW(AppManifest::Parse(R"({"id": 5})"), FormatError);
    EXPECT_THROW(AppManifest::Parse(R"("id")"), FormatError);
    EXPECT_THROW(AppManifest::Parse(R"({"id": "a", "name": 3})"), FormatError);
    EXPECT_THROW(AppManifest::Parse("{"), FormatError);
    ScratchFolder dir;
    EXPECT_THROW(AppManifest::Load(dir.Path()), IoError);
}

TEST(AppManifest, TheCurrentManifestIsSetOnce) {
    EXPECT_FALSE(AppManifest::HasCurrent());
    EXPECT_THROW(AppManifest::Current(), StateError);
    AppManifest::SetCurrent(AppManifest::Parse(kSample));
    EXPECT_EQ(AppManifest::Current().Id(), "com.example.tiles");
}
