/*
 * Polls a list of operations, finishing and dropping those whose check succeeds. New operations
 * wait in m_addwaiting and move to m_working at the start of a poll, so m_working never grows
 * while Update walks it by index. Removals asked for during a poll are collected in m_remove and
 * applied by EndPoll. BaseAsyncOperation enters and leaves these lists through the shared
 * instance.
 */
#include "core/async/async_operation_manager.h"

#include <algorithm>

namespace Util {

namespace {
using OperationList = std::vector<Engine::Ref<IAsyncOperation>>;

OperationList::iterator FindIn(OperationList& list, const Engine::Ref<IAsyncOperation>& operation) {
    return std::find(list.begin(), list.end(), operation);
}
} // namespace

void AsyncOperationManager::Add(const Engine::Ref<IAsyncOperation>& operation) {
    if (operation.IsNull()) return;
    m_addwaiting.push_back(operation);
}

void AsyncOperationManager::Remove(const Engine::Ref<IAsyncOperation>& operation) {
    if (operation.IsNull()) return;
    if (FindIn(m_remove, operation) != m_remove.end()) return;
    // A waiting entry can go at once even during a poll, because the loop in Update walks
    // m_working only.
    if (auto it = FindIn(m_addwaiting, operation); it != m_addwaiting.end()) m_addwaiting.erase(it);
    auto it = FindIn(m_working, operation);
    if (it == m_working.end()) return;
    // Erasing now would shift the entries behind it, and the running loop would skip one.
    if (m_workingState)
        m_remove.push_back(operation);
    else
        m_working.erase(it);
}

void AsyncOperationManager::Update() {
    if (m_workingState) return; // a finish step that polls again waits for the next frame
    if (!m_addwaiting.empty()) {
        for (auto& operation : m_addwaiting) m_working.push_back(std::move(operation));
        m_addwaiting.clear();
    }
    if (m_working.empty()) return;

    m_workingState = true;
    struct End {
        AsyncOperationManager& self;
        ~End() { self.EndPoll(); } // also when a check or finish step throws
    } end{*this};
    const unsigned generation = m_generation;
    for (std::size_t i = 0; i < m_working.size(); ++i) {
        if (generation != m_generation) break; // a step emptied the service
        // This extra reference keeps the operation alive while its own check or finish step
        // empties the lists.
        Engine::Ref<IAsyncOperation> operation = m_working[i];
        if (operation.IsNull() || !operation->Check()) continue;
        // The check itself may have called OnReleaseAll; m_working is then empty and index i no
        // longer exists.
        if (generation != m_generation) break;
        m_working[i] = nullptr; // dropped before finishing, so that a throwing finish cannot stay listed
        operation->Finish();
    }
}

void AsyncOperationManager::EndPoll() {
    m_workingState = false;
    // Closes the gaps in one pass: with B finished, [A, null, C] becomes [A, C].
    std::erase_if(m_working,
                  [](const Engine::Ref<IAsyncOperation>& operation) { return operation.IsNull(); });
    if (m_remove.empty()) return;
    for (auto& operation : m_remove)
        if (auto it = FindIn(m_working, operation); it != m_working.end()) m_working.erase(it);
    m_remove.clear();
}

void AsyncOperationManager::OnReleaseAll() {
    m_addwaiting.clear();
    m_working.clear();
    m_remove.clear();
    // Tells a poll in progress that its list is gone, so that it stops at its next comparison.
    ++m_generation;
}

BaseAsyncOperation::BaseAsyncOperation(Engine::Callback<bool()> check, Engine::Callback<void()> finish)
    : m_check(std::move(check))
    , m_finish(std::move(finish)) {
    AsyncOperationManager::Instance()->Add(Engine::Ref<IAsyncOperation>(this));
}

void BaseAsyncOperation::SetFunc(Engine::Callback<bool()> check, Engine::Callback<void()> finish) {
    m_check = std::move(check);
    m_finish = std::move(finish);
    AsyncOperationManager::Instance()->Add(Engine::Ref<IAsyncOperation>(this));
}

bool BaseAsyncOperation::Check() {
    return m_check ? m_check() : true;
}

void BaseAsyncOperation::Finish() {
    if (m_finish) m_finish();
}

void BaseAsyncOperation::Release() {
    AsyncOperationManager::Instance()->Remove(Engine::Ref<IAsyncOperation>(this));
}

} // namespace Util
