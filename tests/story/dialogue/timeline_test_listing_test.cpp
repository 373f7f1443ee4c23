// TimeLineTest, placed by a template beside a director: it lists the custom tracks of the
// director's timeline with their clips in the log, and keeps every output under its name.
#include "engine/assets/asset_lookup.h"
#include "engine/assets/template.h"
#include "engine/base/log.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/timeline/playable_director.h"
#include "engine/timeline/timeline.h"
#include "story/dialogue/tracks/effect_tracks.h"

#include <gtest/gtest.h>

using namespace Engine;

// The listing is checked through two results of one instantiation: the lines that reach the log,
// and the outputs kept in m_binding. They differ on purpose, as the animation track is kept but
// not logged, and the repeated name is logged but not kept twice.
TEST(TimeLineTestListing, TheCustomTracksAndTheirClipsReachTheLog) {
    Log::SetTerminal(false);
    std::vector<std::string> lines;
    // Held in a variable because the same callback is handed to Remove at the end.
    Callback<void(const std::string&, const std::string&, LogLevel)> note =
        [&](const std::string& t, const std::string&, LogLevel) { lines.push_back(t); };
    Log::Notice().Add(note);
    SceneManager::CreateScene("Listing");
    MemoryAssets assets;
    // The second Talk has no clips, which lets the test tell the two apart by their clip count.
    assets.AddAsset("Story", Template::ParseAsset(R"({"$type": "Engine.TimelineAsset", "tracks": [
        {"$type": "Engine.PlayableTrack", "name": "Talk", "clips": [
            {"$type": "Engine.TimelineClip", "start": 0, "duration": 1, "displayName": "Line 1"},
            {"$type": "Engine.TimelineClip", "start": 1, "duration": 1, "displayName": "Line 2"}]},
        {"$type": "Engine.AnimationTrack", "name": "Hero"},
        {"$type": "Engine.PlayableTrack", "name": "Talk"}]})",
                                                  "Story.asset.json", nullptr));
    auto scene = Template::Parse(R"({"name": "Listing", "roots": [{"name": "Stage", "components": [
        {"$type": "Engine.PlayableDirector", "$id": "director", "playableAsset": {"$asset": "Story"},
         "playOnAwake": false},
        {"$type": "TimeLineTest", "m_director": {"$ref": "director"}}]}]})",
                                 "Listing.template.json", &assets);
    // No frame is stepped after this, so the listing must be complete when Instantiate returns.
    Ref<SceneObject> stage = scene->Instantiate();
    ASSERT_TRUE(stage);
    auto listing = stage->GetComponent<TimeLineTest>();
    // Compares the whole log, so an extra line from anywhere in the setup would fail too. Hero is
    // absent, being an animation track, while the second Talk adds its name and no clips.
    EXPECT_EQ(lines, (std::vector<std::string>{"Talk", "Line 1", "Line 2", "Talk"}));
    // Three tracks carry two distinct names, Talk and Hero.
    EXPECT_EQ(listing->m_binding.size(), 2u) << "a name already kept is skipped";
    EXPECT_TRUE(listing->m_binding.contains("Hero"));
    EXPECT_EQ(listing->m_binding["Talk"]->clips.size(), 2u) << "the first of the name";

    // Without a director, or a director without a timeline: nothing, and no crash.
    lines.clear();
    SceneObject::Create("Bare")->AddComponent<TimeLineTest>();
    EXPECT_TRUE(lines.empty());
    // The callback refers to the local list of lines, so it has to be removed before that list
    // goes out of scope.
    Log::Notice().Remove(note);
    FrameLoop::Shutdown();
    Log::SetTerminal(true);
}
