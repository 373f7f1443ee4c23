/*
 * Hands out a fixed ring of directors in turn and caches timelines by name. One running counter,
 * m_index, drives the ring: GetNextDirector takes the slot it points at and then advances it, so
 * afterwards the counter points at the director StopPre stops, and one slot back lies the current
 * one. Create has to fill the ring first, because Slot throws while it is empty.
 */
#include "story/dialogue/player/timeline_player.h"

#include "engine/base/error.h"
#include "engine/scene/sequence.h"

namespace Util::TimelinePlayer {

using namespace Engine;

namespace {

Sequence StopAtEndOfFrame(Ref<TimeLineDirector> director) {
    // The parameter is a copy kept in the coroutine, and it is tested again because the director
    // may be gone after the wait.
    co_await EndOfFrame();
    if (director) director->Stop();
}

} // namespace

Ref<TimeLinePlayer> TimeLinePlayer::CreatePlayer(int number) {
    auto p = CreateNewGameObject<TimeLinePlayer>();
    p->Owner()->name("TimeLinePlayer");
    p->Create(number);
    return p;
}

void TimeLinePlayer::Create(int number) {
    if (number < 0)
        throw ArgumentError("a timeline player needs 0 or more directors, not " + std::to_string(number));
    m_directors.clear();
    for (int i = 0; i < number; ++i) {
        auto d = CreateNewGameObject<TimeLineDirector>();
        d->Owner()->name("TimeLineDirector" + std::to_string(i));
        m_directors.push_back(d);
    }
    m_number = number;
}

std::size_t TimeLinePlayer::Slot(std::int64_t i) const {
    if (m_number <= 0 || m_directors.empty()) throw StateError("the timeline player has no directors");
    const std::int64_t n = static_cast<std::int64_t>(m_directors.size());
    // C++ keeps the sign in a remainder: for n = 3, i = -1 gives -1, and the second step turns
    // that into 2.
    return static_cast<std::size_t>(((i % n) + n) % n);
}

void TimeLinePlayer::Keep(const Ref<TimelineAsset>& a) {
    if (a) m_assets.emplace(a->name(), a);
}

void TimeLinePlayer::LoadResources(const std::vector<std::string>& assList) {
    for (const std::string& name : assList) LoadResource(name);
}

Ref<TimelineAsset> TimeLinePlayer::LoadResource(const std::string& assName) {
    if (auto it = m_assets.find(assName); it != m_assets.end()) return it->second;
    Ref<TimelineAsset> found;
    GameObjectUnit::LoadResource<TimelineAsset>(assName, [&](Ref<TimelineAsset> a) { found = a; });
    // Stored under the asset's own name, so a request by a differing name misses the cache and
    // loads again.
    Keep(found);
    return found;
}

Ref<TimeLineDirector> TimeLinePlayer::GetNextDirector() {
    Ref<TimeLineDirector> d = m_directors[Slot(m_index)];
    m_index = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_index) + 1u); // wraps
    return d;
}

Ref<TimeLineDirector> TimeLinePlayer::GetCurDirector() {
    // With 2 directors and one handed out, 2 + 1 - 1 = 2 gives slot 0, the one just given.
    return m_directors[Slot(static_cast<std::int64_t>(m_number) + m_index - 1)];
}

void TimeLinePlayer::StopPre() {
    // The slot is chosen now, so a GetNextDirector later in this frame does not change which
    // director stops.
    StartSequence(StopAtEndOfFrame(m_directors[Slot(m_index)]));
}

void TimeLinePlayer::StopAll() {
    for (const auto& d : m_directors)
        if (d) d->Stop();
}

} // namespace Util::TimelinePlayer
