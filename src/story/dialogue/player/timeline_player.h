// TimeLinePlayer: a fixed ring of timeline directors, each on its own root scene object, and a
// cache of timeline assets by name, so that a script loads the next timeline into the next
// director while the previous one finishes.
//
//     local TP = Native.Util.TimelinePlayer.TimeLinePlayer
//     local player = TP.CreatePlayer(2)
//     local d = player:GetNextDirector()           -- A, then B, A, B...
//     d:ChangeTimeLineData(player:LoadResource("Seq01_0001"))
//     d:Play(0)
//     player:StopPre()                             -- at the end of this frame, stops the other one
//
// The player holds its loads (through GameObjectUnit): they are released when it is destroyed.
// Its directors live on their own root objects and outlast it. A ring of 0 directors has none
// to give: GetNextDirector, GetCurDirector and StopPre throw then. Main thread only.
#pragma once
#include "story/dialogue/player/timeline_director.h"

#include <map>
#include <string>
#include <vector>

namespace Util::TimelinePlayer {

class SCRIPT(Lua) TimeLinePlayer final : public GameObjectUnit {
public:
    std::vector<Engine::Ref<TimeLineDirector>> m_directors;
    std::int32_t m_number = 0;
    /// Counts the directors handed out.
    std::int32_t m_index = 0;
    /// Loaded timelines by their own names.
    std::map<std::string, Engine::Ref<Engine::TimelineAsset>> m_assets;

    /// A new root object with a player of number directors.
    static Engine::Ref<TimeLinePlayer> CreatePlayer(int number);
    void Create(int number);
    /// Loads each name now and keeps every timeline found under its own name.
    void LoadResources(const std::vector<std::string>& assList);
    /// The cached timeline of that name, else loaded (and cached when found); none when unknown.
    Engine::Ref<Engine::TimelineAsset> LoadResource(const std::string& assName);
    Engine::Ref<TimeLineDirector> GetNextDirector();
    /// The one handed out last.
    Engine::Ref<TimeLineDirector> GetCurDirector();
    /// At the end of this frame, stops the director that GetNextDirector gives next.
    void StopPre();
    void StopAll();

private:
    std::size_t Slot(std::int64_t i) const;
    void Keep(const Engine::Ref<Engine::TimelineAsset>& a);
};

} // namespace Util::TimelinePlayer
