// The dialogue manager in a packed game: Lua gets a level as JSON through the resource service,
// and the playback reports reach the Lua globals, looked up when first needed.
#include "game_fixture.h"
#include "story/dialogue/dialogue_manager.h"

namespace {

// The script runs its calls in Start and notes each report in a log. RefreshCGItem is called once
// before the function exists and once after, which shows that a failed lookup is not remembered.
// The started flag is set last, so when it is there all other results are too.
const char* kLuaMain = R"(
results = {}
local log = {}
function CVSubtitle(key, show, length) log[#log + 1] = "sub " .. key .. " " .. tostring(show) .. " " .. length end
function PlayTimeline(data, isStart) log[#log + 1] = "play " .. data.dialogueId .. " " .. tostring(isStart) end

function Start()
    local DM = Native.DialogueManager.Instance
    local T = Native.DialogueType
    results.json = DM:GetDialogueItemJson(T.PlotChapter, (2 << 20) + (1 << 13) + 2)
    results.missing = DM:GetDialogueItemJson(T.PlotChapter, 5 << 20)
    DM:AudioSubtitleFunc("voice_1", true, 1.5)
    local ctrl = Native.DiaTimelineCtrlData()
    ctrl.dialogueId = 7
    DM:PlayTimeline(ctrl, true)
    DM:RefreshCGItem(true, "early", 0.5) -- not defined yet: nothing happens
    function RefreshCGItem(show, name, fade) log[#log + 1] = "cg " .. name .. " " .. fade end
    DM:RefreshCGItem(true, "late", 0.5)
    results.index = Native.DialogueManager.CalculateIndex(3, 7)
    results.angle = Native.DialogueManager.Rad2Deg(0)
    results.log = table.concat(log, ",")
    results.started = true
end
)";

class DialogueGameTest : public GameTest {};

} // namespace

TEST_F(DialogueGameTest, LuaReadsALevelAndHearsTheDialogueReports) {
    Write("assets/lua/LuaMain.lua", kLuaMain);
    Write("assets/dialogue/PlotChapterData_2_1.asset.json", R"({"$type": "LevelData", "LevelID": 1,
        "diaList": [{"ID": 2, "diaTalkData": {"RoleName": "Ann", "dialogueStr": "Hi"}}]})");
    Play();
    ASSERT_TRUE(StepUntil([] { return !LuaResult("started").IsNone(); }));
    const std::string json = LuaResult("json").AsString();
    EXPECT_EQ(
        json.rfind(R"({"LevelID":1,"isTimelineDiag":false,"timelineRes":"","diaList":[{"UID":0,"ID":2,)", 0),
        0u)
        << json;
    // A level without an asset gives empty text, not an error, so Lua can test for it.
    EXPECT_EQ(LuaResult("missing").AsString(), "");
    // The three reports appear in call order, and "early" is absent because no function was there
    // to hear it.
    EXPECT_EQ(LuaResult("log").AsString(), "sub voice_1 true 1.5,play 7 true,cg late 0.5");
    // The first number times 10000 plus the second: 3 * 10000 + 7.
    EXPECT_EQ(LuaResult("index").AsInt(), 30007);
    // Zero gives 90, so the result is turned a quarter circle from a plain conversion of radians.
    EXPECT_NEAR(LuaResult("angle").AsFloat(), 90.0, 1e-3);
}
