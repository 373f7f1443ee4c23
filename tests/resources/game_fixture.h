// A packed test game, played in this process: the test data folder is copied, optionally
// changed, packed with the packer, and its first scene (which carries GameStart) is made.
#pragma once
#include "core/app/game_start.h"
#include "core/async/async_operation_manager.h"
#include "core/settings/config.h"
#include "engine/assets/bundle/bundle.h"
#include "engine/assets/bundle/bundle_worker.h"
#include "engine/assets/bundle/packaged_resources.h"
#include "engine/assets/template.h"
#include "engine/base/file.h"
#include "engine/base/log.h"
#include "engine/platform/app_manifest.h"
#include "engine/platform/folders.h"
#include "engine/platform/preferences.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "pack.h"
#include "resources/asset/asset_info.h"
#include "resources/asset/resource_const.h"
#include "resources/bundle/asset_bundle_handle.h"
#include "resources/bundle/asset_handle_release_manager.h"
#include "scripting/lua/lua_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

inline fs::path TestData() {
    const char* root = std::getenv("KALVET_SOURCE_DIR");
    return fs::path(root ? root : ".") / "tests" / "resources" / "data";
}

class GameTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::SetTerminal(std::getenv("KALVET_TEST_LOG") != nullptr);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        work = fs::temp_directory_path() / ("kalvet_game_" + std::to_string(::getpid()) + "_" + info->name());
        fs::remove_all(work);
        fs::create_directories(work);
        fs::copy(TestData() / "game", work / "src", fs::copy_options::recursive);
    }
    void TearDown() override {
        Engine::FrameLoop::Shutdown();
        Util::Lua::LuaManager::Instance()->Dispose();
        Util::Resource::AssetBundleHandleStroage::Release();
        Util::Resource::AssetStroage::OnReset();
        for (auto& b : Engine::Bundle::GetAllLoadedBundles()) b->Unload(true);
        Util::Resource::ConfigManager::Forget();
        Engine::PreferenceStore::ReleaseInstance();
        Engine::PackagedResources::UnloadAll();
        ResourceConst::Reset();
        GameStart::_IsApplicationPlaying = false;
        GameStart::_IsResetting = false;
        Engine::Log::SetTerminal(true);
        fs::remove_all(work);
    }

    /// Packs the (changed) source and sets the app up as the player does, without its scene.
    void Pack() {
        Pack::PackApp(work / "src", work / "app");
        Engine::AppManifest manifest = Engine::AppManifest::Load(work / "app");
        Engine::Folders::Setup(work / "app", manifest.Id(), work / "data");
        Engine::AppManifest::SetCurrent(std::move(manifest));
        Engine::PackagedResources::SetFolder(work / "app" / "resources");
        ResourceConst::ForceInit();
        Engine::Time::UseSteppedClock(0.1f);
        Engine::Time::Reset();
        Engine::SceneManager::CreateScene("Main");
    }
    /// Packs and makes the first scene; GameStart then starts the game.
    void Play() {
        Pack();
        Engine::Cast<Engine::Template>(Engine::PackagedResources::Load("FirstScene"))->Instantiate();
    }
    static bool StepUntil(const std::function<bool()>& done, int limit = 200) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            // Background work is over before each frame, so what a frame finishes never
            // depends on timing.
            Engine::BundleWork::WaitIdle();
            // Without the root, nobody polls the operations.
            if (!GameStart::Instance()) Util::AsyncOperationManager::Instance()->Update();
            Engine::FrameLoop::Step();
        }
        return done();
    }
    static Engine::Value LuaResult(const std::string& key) {
        auto env = Util::Lua::LuaManager::Instance()->Lua();
        if (!env) return {};
        auto results = env->GetTable("results");
        return results ? results->Get(key) : Engine::Value();
    }
    void Write(const std::string& rel, const std::string& text) {
        Engine::CreateFolders((work / "src" / rel).parent_path());
        Engine::WriteFileAtomically(work / "src" / rel, text);
    }

    fs::path work;
};
