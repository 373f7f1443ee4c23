/*
 * Keeps recent log lines per channel behind one process-wide lock, and draws the debug tools'
 * windows. OnAwake creates the store; until then AddData drops its lines. Readers fetch a
 * channel's list through GetData and copy its lines out under the same lock. The window map is
 * separate and has no lock, so it belongs to the GUI's thread.
 */
#include "core/log/debug_manager.h"

#include "engine/graphics/screen.h"

#include <map>
#include <mutex>
#include <optional>

namespace Util::DebugTools {

namespace {

std::mutex& StoreLock() {
    // Allocated once and never freed, like the store and the instance slot, so a thread that still
    // logs while the process exits finds them alive.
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

// The caller must hold StoreLock(). AddData already does, and the mutex is not recursive, so
// calling Add from there would deadlock.
void DebugData::AddLocked(std::string text) {
    m_data.push_back(DebugNodeData{std::move(text), Engine::DateTime::Now()});
    // One line comes in per call, so removing one is enough: 201 goes back to 200.
    if (m_data.size() > static_cast<std::size_t>(kMaxLines)) m_data.pop_front();
}

void DebugNodeData::FormatInto(std::string& out) const {
    // The date part changes once a day: it is made again only when the day moved.
    thread_local Engine::DateTime day;
    thread_local std::string dayText;
    // An empty text marks the first call on this thread. The cache holds one day, so lines that
    // alternate between two days rebuild it each time.
    if (dayText.empty() || day.Date() != m_time.Date()) {
        day = m_time;
        dayText = m_time.ToLongDateString();
    }
    out.assign(dayText);
    out.append("  ");
    out.append(m_data);
}

void DebugData::LinesInto(std::vector<DebugNodeData>& out) const {
    std::lock_guard lock(StoreLock());
    // Elements that remain keep their strings, and assign reuses that memory; a reader that passes
    // the same vector again rarely allocates.
    out.resize(m_data.size());
    std::size_t i = 0;
    for (const DebugNodeData& d : m_data) {
        out[i].m_data.assign(d.m_data);
        out[i].m_time = d.m_time;
        ++i;
    }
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
    // Replaces an existing store: a second OnAwake starts with empty lists, and a DebugData handle
    // fetched earlier gets no more lines from AddData.
    auto& store = Store().emplace();
    for (int channel = 0; channel <= static_cast<int>(DebugTypeEnum::OtherLog); ++channel)
        store.emplace(static_cast<DebugTypeEnum>(channel), Engine::MakeRef<DebugData>());
}

void DebugManager::AddData(DebugTypeEnum type, std::string text) {
    std::lock_guard lock(StoreLock());
    auto& store = Store();
    if (!store) return;
    auto it = store->find(type);
    // A type without a list, such as End, gets one with its first line; until then GetData returns
    // none for it.
    if (it == store->end()) it = store->emplace(type, Engine::MakeRef<DebugData>()).first;
    it->second.Get()->AddLocked(std::move(text));
}

// Copying the handle changes its count, so this belongs on the main thread, unlike AddData. The
// lock is released on return, and the list's own methods take it again.
Engine::Ref<DebugData> DebugManager::GetData(DebugTypeEnum type) {
    std::lock_guard lock(StoreLock());
    auto& store = Store();
    if (!store) return nullptr;
    auto it = store->find(type);
    return it == store->end() ? Engine::Ref<DebugData>() : it->second;
}

std::map<std::string, Engine::Ref<GUIWindowBase>>& DebugManager::m_windowsDic() {
    static auto* windows = new std::map<std::string, Engine::Ref<GUIWindowBase>>();
    return *windows;
}

Engine::Ref<GUIWindowBase> DebugManager::GetWindow(std::string_view name) {
    auto& dic = m_windowsDic();
    auto it = dic.find(std::string(name));
    return it == dic.end() ? nullptr : it->second;
}

void DebugManager::CreateDebugWindow() {
    auto& dic = m_windowsDic();
    // Nothing is added while no maker is set or when the maker returns none, so a later call can
    // still add the window.
    if (dic.contains("GM") || !s_gmWindowMaker) return;
    const float w = static_cast<float>(Engine::Screen::width()),
                h = static_cast<float>(Engine::Screen::height());
    // On a 1080 by 1920 screen the window is 1080 wide and 192 high.
    if (auto window = s_gmWindowMaker(Engine::Rect{0, 200, w, h / 10})) dic.emplace("GM", std::move(window));
}

void DebugManager::OnGUI() {
    auto& dic = m_windowsDic();
    if (dic.empty()) return;
    // A window may add or remove windows while it draws: walk a copy, kept between steps.
    static std::vector<Engine::Ref<GUIWindowBase>> shown;
    shown.clear();
    for (auto& [name, window] : dic)
        if (window && window->m_isShow) shown.push_back(window);
    for (std::size_t i = 0; i < shown.size(); ++i) shown[i]->DrawOnGUI();
    // Drops the extra handles, so a window removed from the map is not kept alive from here; the
    // vector's memory stays.
    shown.clear();
}

} // namespace Util::DebugTools
