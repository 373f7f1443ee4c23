// ZWPuertsManager: the host of the hub's one JavaScript environment, and ZWPuertsLoader, the
// environment's module loader.
//
// The hub start calls Init once the script bundle is unpacked; the host runs the entry module
// "puerts/appInit.mjs", and from the moment the scripts set `inited` it steps the environment and
// calls "jSUpdate" every frame and "jSFixedUpdate" every fixed step. Framework code reaches
// JavaScript only through the exports of "zwCode/functionCaller.mjs":
//
//     ZWPuertsManager::Init(false);
//     auto onEvent =
//     ZWPuertsManager::inst()->ZWExecuteModule<Engine::Callback<void(int)>>("returnReceiveEvent");
//     ...
//     ZWPuertsManager::inst()->DestroySelf();     // "appDestroy", then the environment goes
//
// The host is a component on its own object "_ZWPuertsManager", kept across scene loads; `inst`
// is empty before Init and after DestroySelf. Callbacks fetched from the exports read as unset
// once the environment is gone. Main thread only.
#pragma once
#include "engine/base/callback.h"
#include "engine/base/object.h"
#include "engine/js/environment.h"
#include "engine/js/loader.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"

#include <map>
#include <memory>
#include <string>

/// Maps module specifiers to packaged text resources (".mjs"), to the unpacked and enciphered
/// hub script files, or, with useEditorPath, to the plain source folders beside the app's data.
/// Every file text is read at most once per loader, also when the read gave nothing.
class SCRIPT(JS) ZWPuertsLoader final : public Engine::Js::Loader {
public:
    explicit ZWPuertsLoader(bool useEditorPath);

    bool FileExists(const std::string& inPath) override;
    /// debugpath receives the file path that error traces show.
    std::string ReadFile(const std::string& inPath, std::string& debugpath) override;
    /// The text of the file, deciphered unless the loader reads the editor folders; empty for a
    /// missing file.
    std::string ReadFileByFullPath(const std::string& fullPath);
    void ClearCache();

    /// Where a specifier's file lies (the rules of the hub's folder layout).
    NOSCRIPT std::string ProcessPath(std::string inPath) const;
    /// The packaged resource name of a specifier: ".mjs" and ".cjs" dropped.
    NOSCRIPT static std::string PathToUse(const std::string& filepath);

private:
    bool _userEditorPath;
    std::map<std::string, std::string> _dicCache;
};

class SCRIPT(JS) ZWPuertsManager final : public Engine::Component {
public:
    /// Starts the host, or, when it exists, calls "appActiveTrue" then "appBeginLoading".
    /// Errors of the entry module reach the caller (the host stays, without scripts ready).
    static void Init(bool useEditorPath);
    /// Calls "appDestroy" (a failure is logged), disposes the environment and destroys the host.
    void DestroySelf();
    Engine::Ref<ZWPuertsLoader> GetLoader() const { return _loader; }
    /// Runs the module with this specifier.
    void ZWExecuteModule(const std::string& eval_str);
    /// Evaluates the text under the chunk name "chunk".
    void ZWEval(const std::string& eval_str);
    /// Calls "appReLoadAll" when the scripts are ready.
    void EvalHotReload();

    /// The export of "zwCode/functionCaller.mjs" as T; KeyError when it is missing.
    template <class T>
    T ZWExecuteModule(const std::string& function) {
        return Env().GetExport<T>(kFunctionCaller, function);
    }
    /// The export "ResourceLoadAsync", through which localized texts and effects have the
    /// scripts load an asset: (asset path, requesting component, completion taking the object).
    using ResourceLoadAsyncFn = Engine::Callback<void(std::string, Engine::Ref<Engine::Component>,
                                                      Engine::Callback<void(Engine::Ref<Engine::Object>)>)>;
    NOSCRIPT ResourceLoadAsyncFn ResourceLoadAsync() {
        return ZWExecuteModule<ResourceLoadAsyncFn>("ResourceLoadAsync");
    }
    /// The export "CSharpZWEmoji": (mesh builder, emoji text, none) when an emoji text rebuilds
    /// its mesh, or (asset path, hyperlink text, completion taking the object) for a link line.
    using CSharpZWEmojiFn = Engine::Callback<void(Engine::Value, Engine::Ref<Engine::Component>,
                                                  Engine::Callback<void(Engine::Ref<Engine::Object>)>)>;
    NOSCRIPT CSharpZWEmojiFn CSharpZWEmoji() { return ZWExecuteModule<CSharpZWEmojiFn>("CSharpZWEmoji"); }
    /// Evaluates the text under the chunk name "chunk" and converts its result; exportee is unused.
    template <class T>
    T ZWEval(const std::string& eval_str, const std::string& exportee) {
        (void)exportee;
        return Env().Eval<T>(eval_str, "chunk");
    }

    /// The one host; none before Init and after DestroySelf.
    PROPERTY static Engine::Ref<ZWPuertsManager> inst();
    /// True when the host exists and its scripts declared themselves ready; setting it without a
    /// host is ignored.
    PROPERTY static bool inited();
    PROPERTY static void inited(bool value);

    /// The hub start and the hub exit destroy the host when set.
    bool isDestroyWhenExit = true;

    NOSCRIPT static constexpr const char* kFunctionCaller = "zwCode/functionCaller.mjs";
    /// The environment; StateError without one.
    NOSCRIPT Engine::Js::Environment& Env();
    NOSCRIPT bool HasEnv() const { return _jsEnv != nullptr; }

protected:
    void OnUpdate() override;
    void OnFixedUpdate() override;
    void OnQuit() override;
    void OnDestroy() override;

private:
    void InitJsEnv(bool useEditorPath);

    static inline Engine::Ref<ZWPuertsManager>& _inst = *new Engine::Ref<ZWPuertsManager>();
    std::unique_ptr<Engine::Js::Environment> _jsEnv;
    Engine::Ref<ZWPuertsLoader> _loader;
    bool _inited = false;
    Engine::Callback<void()> jSUpdate;
    Engine::Callback<void()> jSFixedUpdate;
};
