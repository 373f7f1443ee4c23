// MarqueePanel: the banner that scrolls the server's notices across a masked strip, one at a
// time, each from its start time and as many passes as it asks. Notices wait in a queue, the
// earliest start last; the banner looks at the queue once a second while idle, so a notice waits
// for the one on screen to finish all its passes.
//
//     local m = Native.Game.Marquee()
//     m.id, m.content, m.beginTime, m.loopTime = 7, "维护公告 maintenance at 10:00", now, 2
//     Native.Game.MarqueePanel.Instance:Add(m)
//
// Instance makes the banner from the template "MarqueePanel" (the app's own, else the
// framework's) under the application root's sixth UI layer. Times are the server's, in
// milliseconds (HeartbeatTime). Main thread only; the banner lives with its object.
#pragma once
#include "engine/scene/sequence.h"
#include "engine/tween/tween.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_behaviour.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Game {

/// One server notice for the banner (the game protocol's Marquee message).
struct SCRIPT() Marquee {
    std::int64_t id = 0;
    std::string content;
    /// Server time in milliseconds from which it may show.
    std::int64_t beginTime = 0;
    std::int64_t endTime = 0;
    /// Passes to make; 0 or less makes one.
    std::int32_t loopTime = 0;
};

class SCRIPT() MarqueePanel final : public Engine::UIBehaviour {
public:
    /// The banner; made from the template "MarqueePanel" when there is none.
    PROPERTY static Engine::Ref<MarqueePanel> Instance();
    /// Queues a notice; one whose id is already queued is ignored.
    void Add(Marquee item);
    /// Removes a queued notice, and stops it when it is on screen.
    void Delete(std::int64_t id);

    /// UI units a second.
    STORED() float m_speed = 240;
    /// The notice on screen, and the passes it has made.
    PROPERTY bool working() const noexcept { return working_; }
    PROPERTY std::int64_t currentId() const noexcept { return working_ ? curMarqueue.id : 0; }
    PROPERTY std::int32_t loopTimes() const noexcept { return loopTimes_; }
    PROPERTY std::int32_t queued() const noexcept { return static_cast<std::int32_t>(Marquees.size()); }

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    static Engine::Sequence Poll(Engine::Ref<MarqueePanel> self);
    void Show(Marquee item);
    void Pass();
    void Stop();
    float Duration(float distance) const { return m_speed > 0 ? distance / m_speed : 0; }
    float Distance(float time) const { return m_speed * time; }

    Engine::Vector2 Pos{0, -145};
    Engine::Vector3 startPos, endPos;
    float moveDistance = 0;
    bool working_ = false;
    std::int32_t loopTimes_ = 0;
    std::vector<Marquee> Marquees;
    bool hasQueue_ = false;
    Engine::Ref<Engine::Tween> tweener;
    Marquee curMarqueue;
    Engine::Ref<Engine::RectTransform> text, mask, contentPanel;
    Engine::Ref<Engine::Text> label_;
    static inline Engine::Ref<MarqueePanel>& instance = *new Engine::Ref<MarqueePanel>();
};

} // namespace Game
