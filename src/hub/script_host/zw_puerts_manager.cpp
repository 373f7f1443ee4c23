/*
 * Hosts one JavaScript environment inside a scene component and feeds it modules through a loader.
 * Init creates the component, InitJsEnv builds loader and environment and runs the entry module,
 * and the frame hooks stay idle until inited is set to true. The loader looks for a specifier
 * among the packaged resources, then at the path ProcessPath gives, and caches the text of files
 * read by full path. DestroySelf says goodbye to the scripts before disposing the environment,
 * while OnDestroy disposes it without calling them.
 */
#include "hub/script_host/zw_puerts_manager.h"

#include "engine/assets/bundle/packaged_resources.h"
#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/platform/folders.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "hub/util/zw_util.h"
#include "hub/util/zw_util_encrypt.h"
#include "hub/util/zw_util_file.h"
#include "hub/util/zw_utils.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Each search resumes behind the inserted text, so a replacement that contains the pattern is not
// replaced again. An empty pattern would match at every position and the loop would not end, hence
// the early return.
std::string ReplaceAll(std::string s, std::string_view from, std::string_view to) {
    if (from.empty()) return s;
    for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
        s.replace(at, from.size(), to);
    return s;
}

// The packaged text resources the hub's ES modules come from: "resources/<name>.mjs" (or .js,
// .txt), in subfolders as the name says; a top-level name may be any packaged text.
std::optional<fs::path> PackagedScript(const std::string& name) {
    fs::path folder = Engine::PackagedResources::Folder();
    if (folder.empty()) return std::nullopt;
    // The order of the extensions is the priority: with both a .mjs and a .txt of one name, the
    // .mjs wins.
    for (const char* ext : {".mjs", ".js", ".txt"}) {
        fs::path p = folder / (name + ext);
        std::error_code ec;
        if (fs::is_regular_file(p, ec)) return p;
    }
    return std::nullopt;
}

bool PackagedExists(const std::string& name) {
    return PackagedScript(name).has_value() ||
           (name.find('/') == std::string::npos && Engine::PackagedResources::Exists(name));
}

std::string PackagedText(const std::string& name) {
    // A script file that is found but cannot be read skips the LoadText branch and ends in the
    // IoError below.
    if (auto p = PackagedScript(name)) {
        if (auto text = ZWUtilFile::IOReadUTF8(p->string())) return *text;
    } else if (name.find('/') == std::string::npos) {
        if (auto asset = Engine::PackagedResources::LoadText(name)) return asset->text();
    }
    throw Engine::IoError("no packaged script named " + name);
}

// The installed data folder: it lies directly inside the app folder, so "../" from it is the
// app folder, where the packer puts plain local scripts.
fs::path DataFolder() {
    return Engine::Folders::Data() / "data";
}

} // namespace

ZWPuertsLoader::ZWPuertsLoader(bool useEditorPath)
    : _userEditorPath(useEditorPath) {}

// Both suffixes are four characters long: "puerts/appInit.mjs" becomes "puerts/appInit", while
// "a/b.js" comes back unchanged.
std::string ZWPuertsLoader::PathToUse(const std::string& filepath) {
    if (filepath.ends_with(".cjs") || filepath.ends_with(".mjs"))
        return filepath.substr(0, filepath.size() - 4);
    return filepath;
}

std::string ZWPuertsLoader::ProcessPath(std::string inPath) const {
    if (ZWUtils::IsWebgl()) return ReplaceAll(inPath, ZWUtilPath::JSSuffix, ZWUtilPath::JSSuffixOut);
    // The entry module "puerts/appInit.mjs" becomes "frame/Puerts/appInit.mjs" here.
    if (inPath.starts_with("puerts/")) inPath = ReplaceAll(inPath, "puerts/", "frame/Puerts/");
    if (_userEditorPath) {
        // A file in the JS folder wins over one in the TS folder. The TS path is returned without
        // a check that it exists, so callers must test it themselves, as FileExists does.
        fs::path js = (DataFolder() / ("../" + ZWUtilPath::JSDir + inPath)).lexically_normal();
        std::error_code ec;
        if (fs::exists(js, ec)) return js.string();
        return (DataFolder() / ("../" + ZWUtilPath::TSDir + inPath)).lexically_normal().string();
    }
    inPath = ReplaceAll(inPath, ZWUtilPath::JSSuffix, ZWUtilPath::JSSuffixOut);
    return ZWUtilPath::JSDownloadDir() + "/" + inPath;
}

bool ZWPuertsLoader::FileExists(const std::string& inPath) {
    if (ZWUtils::IsWebgl()) return true;
    if (PackagedExists(PathToUse(inPath))) return true;
    std::error_code ec;
    return fs::exists(ProcessPath(inPath), ec);
}

std::string ZWPuertsLoader::ReadFile(const std::string& inPath, std::string& debugpath) {
    // Set before any reading, so the path is filled in even when PackagedText throws.
    debugpath = ProcessPath(inPath);
    if (inPath.ends_with(".mjs")) return PackagedText(PathToUse(inPath));
    return ReadFileByFullPath(debugpath);
}

std::string ZWPuertsLoader::ReadFileByFullPath(const std::string& fullPath) {
    if (ZWUtils::IsWebgl()) {
        Engine::Log::Error("未实现tsCodes");
        return "";
    }
    // Keyed by full path. A file that changes on disk after its first read is not seen until
    // ClearCache.
    if (auto it = _dicCache.find(fullPath); it != _dicCache.end()) return it->second;
    std::string text = ZWUtilFile::IOReadUTF8(fullPath).value_or("");
    // Downloaded scripts stay enciphered on disk; they are deciphered only here, in memory.
    if (!_userEditorPath)
        text = ZWUtilEncrypt::ZWDecrypt(std::optional<std::string>(text), false).value_or("");
    _dicCache.emplace(fullPath, text);
    return text;
}

void ZWPuertsLoader::ClearCache() {
    _dicCache.clear();
}

// ---- the host

Engine::Ref<ZWPuertsManager> ZWPuertsManager::inst() {
    return _inst;
}
bool ZWPuertsManager::inited() {
    return _inst && _inst->_inited;
}
void ZWPuertsManager::inited(bool value) {
    if (_inst) _inst->_inited = value;
}

Engine::Js::Environment& ZWPuertsManager::Env() {
    if (!_jsEnv) throw Engine::StateError("ZWPuertsManager has no JavaScript environment");
    return *_jsEnv;
}

void ZWPuertsManager::Init(bool useEditorPath) {
    // With a host present, useEditorPath has no effect: the loader chosen by the first Init stays
    // in use.
    if (_inst) {
        Engine::Log::Plain("ts实例已存在，直接激活Yarlo");
        _inst->ZWExecuteModule<Engine::Callback<void()>>("appActiveTrue")();
        _inst->ZWExecuteModule<Engine::Callback<void()>>("appBeginLoading")();
        return;
    }
    auto object = Engine::SceneObject::Create("_ZWPuertsManager");
    object->KeepAcrossLoads();
    // Stored before the environment starts, because the entry module may already call inst() or
    // set inited, and that setter does nothing while _inst is empty.
    _inst = object->AddComponent<ZWPuertsManager>();
    _inst->InitJsEnv(useEditorPath);
}

void ZWPuertsManager::InitJsEnv(bool useEditorPath) {
    ZWUtils::Assert(Engine::Value(_jsEnv == nullptr));
    // Cleared before the entry module runs. Clearing it afterwards would wipe out a true that the
    // scripts set while loading.
    _inited = false;
    _loader = Engine::MakeRef<ZWPuertsLoader>(useEditorPath);
    _jsEnv = std::make_unique<Engine::Js::Environment>(_loader);
    _jsEnv->ExecuteModule("puerts/appInit.mjs");
}

void ZWPuertsManager::DestroySelf() {
    // Keeps a reference for the whole call, since _inst is emptied before the last step.
    Engine::Ref<ZWPuertsManager> keep(this);
    if (_jsEnv) {
        // The host goes even when the scripts fail to say goodbye, so the hub can start again.
        try {
            ZWExecuteModule<Engine::Callback<void()>>("appDestroy")();
        } catch (const std::exception& e) {
            Engine::Log::Error(std::string("【Yarlo】appDestroy failed: ") + e.what());
        }
        _jsEnv->Dispose();
        // With the pointer empty, OnDestroy finds nothing left to dispose when the object goes.
        _jsEnv.reset();
    }
    jSUpdate = nullptr;
    jSFixedUpdate = nullptr;
    _inited = false;
    if (_inst.Get() == this) _inst = nullptr;
    if (auto owner = sceneObject()) Engine::SceneObject::Destroy(owner);
}

void ZWPuertsManager::ZWExecuteModule(const std::string& eval_str) {
    Env().ExecuteModule(eval_str);
}
void ZWPuertsManager::ZWEval(const std::string& eval_str) {
    Env().Eval(eval_str, "chunk");
}

void ZWPuertsManager::EvalHotReload() {
    if (_inited) ZWExecuteModule<Engine::Callback<void()>>("appReLoadAll")();
}

void ZWPuertsManager::OnUpdate() {
    if (!_inited || !_jsEnv) return;
    // The export is looked up once, on the first frame after the scripts are ready, and then kept.
    // The environment is ticked before the scripts' own update runs.
    if (!jSUpdate) jSUpdate = ZWExecuteModule<Engine::Callback<void()>>("jSUpdate");
    _jsEnv->Tick();
    jSUpdate();
}

void ZWPuertsManager::OnFixedUpdate() {
    if (!_inited || !_jsEnv) return;
    if (!jSFixedUpdate) jSFixedUpdate = ZWExecuteModule<Engine::Callback<void()>>("jSFixedUpdate");
    jSFixedUpdate();
}

void ZWPuertsManager::OnQuit() {
    // A host whose scripts never became ready gets no "appDestroy" here; its environment is left
    // to OnDestroy.
    if (_inited) DestroySelf();
}

void ZWPuertsManager::OnDestroy() {
    // Destroyed by other means (its scene closing): the environment must not outlive the host.
    if (_jsEnv) {
        _jsEnv->Dispose();
        _jsEnv.reset();
    }
    // The comparison keeps a host that is not the current one from clearing the reference to
    // another.
    if (_inst.Get() == this) _inst = nullptr;
}
