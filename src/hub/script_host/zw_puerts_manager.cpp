#include "hub/script_host/zw_puerts_manager.h"

#include "engine/base/error.h"

namespace {
[[noreturn]] void NotReady() {
    throw Engine::StateError("the hub's JavaScript host is not ready yet");
}
} // namespace

ZWPuertsLoader::ZWPuertsLoader(bool useEditorPath)
    : _userEditorPath(useEditorPath) {}
bool ZWPuertsLoader::FileExists(const std::string&) {
    NotReady();
}
std::string ZWPuertsLoader::ReadFile(const std::string&, std::string&) {
    NotReady();
}
std::string ZWPuertsLoader::ReadFileByFullPath(const std::string&) {
    NotReady();
}
void ZWPuertsLoader::ClearCache() {
    _dicCache.clear();
}
std::string ZWPuertsLoader::ProcessPath(std::string inPath) const {
    return _userEditorPath ? inPath : inPath;
}
std::string ZWPuertsLoader::PathToUse(const std::string& filepath) {
    return filepath;
}

void ZWPuertsManager::Init(bool) {
    NotReady();
}
void ZWPuertsManager::DestroySelf() {}
void ZWPuertsManager::ZWExecuteModule(const std::string&) {
    NotReady();
}
void ZWPuertsManager::ZWEval(const std::string&) {
    NotReady();
}
void ZWPuertsManager::EvalHotReload() {}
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
void ZWPuertsManager::OnUpdate() {}
void ZWPuertsManager::OnFixedUpdate() {}
void ZWPuertsManager::OnQuit() {}
void ZWPuertsManager::OnDestroy() {}
void ZWPuertsManager::InitJsEnv(bool) {
    NotReady();
}
