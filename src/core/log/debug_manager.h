// The debug window's store of recent log lines, one list per channel.
//
// The store is off until a DebugManager component has run OnAwake (the debug canvas creates
// the component and calls it); from then on it lives for the process and keeps the newest 200
// raw texts of every channel. Lines may arrive from any thread: the store has one lock of its
// own, and readers get copies.
#pragma once
#include "core/log/debug_helper.h"
#include "engine/scene/component.h"

#include "engine/base/date_time.h"

#include <deque>
#include <string>
#include <vector>

namespace Util::DebugTools {

/// One stored line: the caller's text and the moment it was stored.
struct DebugNodeData {
    std::string m_data;
    Engine::DateTime m_time; // local

    /// The local date in long form and the text: "Wednesday, May 1, 2024  text".
    std::string ToString() const;
};

/// The stored lines of one channel, oldest first, at most 200.
class DebugData final : public Engine::Object {
public:
    static constexpr int kMaxLines = 200;
    /// Declared for scripts; nothing sets or reads it: the bound is kMaxLines.
    static inline int MAX_LENGTH = 0;

    /// Appends text with the time now; the oldest line goes when there are more than 200.
    void Add(std::string text);
    /// A copy of the lines, oldest first.
    std::vector<DebugNodeData> Lines() const;
    int Count() const;

private:
    friend class DebugManager;
    void AddLocked(std::string text);

    std::deque<DebugNodeData> m_data; // guarded by the store's lock
};

class DebugManager : public Engine::Component {
public:
    /// The component whose OnAwake ran last; none before.
    static Engine::Ref<DebugManager> GetInstance();
    /// Turns the store on with an empty list for each channel from Start to OtherLog.
    void OnAwake();

    /// Stores a line; nothing while the store is off. Any thread.
    static void AddData(DebugTypeEnum type, std::string text);
    /// The channel's lines; none while the store is off or for a channel that has none.
    static Engine::Ref<DebugData> GetData(DebugTypeEnum type);

    /// Not used by any operation; kept for the debug canvas's stored data.
    bool m_isShow = false;
    bool debugBattle = false;
};

} // namespace Util::DebugTools
