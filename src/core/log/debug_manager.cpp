#include "core/log/debug_manager.h"

#include <map>
#include <mutex>
#include <optional>

namespace Util::DebugTools {

namespace {

std::mutex& StoreLock() {
    static auto* lock = new std::mutex();
    return *lock;
}

// The store, absent until OnAwake; guarded by StoreLock(). Workers touch the lists only under the
// lock and through raw pointers, so no handle count changes off the main thread.
std::optional<std::map<DebugTypeEnum, Engine::Ref<DebugData>>>& Store() {
    static auto* store = new std::optional<std::map<DebugTypeEnum, Engine::Ref<DebugData>>>();
    return *store;
}

Engine::Ref<DebugManager>& InstanceSlot() {
    static auto* instance = new Engine::Ref<DebugManager>();
    return *instance;
}

} // namespace

std::string DebugNodeData::ToString() const {
    return m_time.ToLongDateString() + "  " + m_data;
}

void DebugData::Add(std::string text) {
    std::lock_guard lock(StoreLock());
    AddLocked(std::move(text));
}

void DebugData::AddLocked(std::string text) {
    m_data.push_back(DebugNodeData{std::move(text), Engine::DateTime::Now()});
    if (m_data.size() > static_cast<std::size_t>(kMaxLines)) m_data.pop_front();
}

std::vector<DebugNodeData> DebugData::Lines() const {
    std::lock_guard lock(StoreLock());
    return {m_data.begin(), m_data.end()};
}

int DebugData::Count() const {
    std::lock_guard lock(StoreLock());
    return static_cast<int>(m_data.size());
}

Engine::Ref<DebugManager> DebugManager::GetInstance() {
    return InstanceSlot();
}

void DebugManager::OnAwake() {
    InstanceSlot() = Engine::Ref<DebugManager>(this);
    std::lock_guard lock(StoreLock());
    auto& store = Store().emplace();
    for (int channel = 0; channel <= static_cast<int>(DebugTypeEnum::OtherLog); ++channel)
        store.emplace(static_cast<DebugTypeEnum>(channel), Engine::MakeRef<DebugData>());
}

void DebugManager::AddData(DebugTypeEnum type, std::string text) {
    std::lock_guard lock(StoreLock());
    auto& store = Store();
    if (!store) return;
    auto it = store->find(type);
    if (it == store->end()) it = store->emplace(type, Engine::MakeRef<DebugData>()).first;
    it->second.Get()->AddLocked(std::move(text));
}

Engine::Ref<DebugData> DebugManager::GetData(DebugTypeEnum type) {
    std::lock_guard lock(StoreLock());
    auto& store = Store();
    if (!store) return nullptr;
    auto it = store->find(type);
    return it == store->end() ? Engine::Ref<DebugData>() : it->second;
}

} // namespace Util::DebugTools
