// Dialogue ids taken apart, level asset names, the timeline naming rule, the list helpers, and
// levels as the scripts read them: their JSON, keys in order, and their fields from Lua.
#include "engine/assets/template.h"
#include "engine/base/json.h"
#include "engine/base/log.h"
#include "engine/lua/lua_env.h"
#include "engine/scene/frame_loop.h"
#include "story/dialogue/dialogue_data.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {
// Collects the text of log notices while it lives and keeps the terminal quiet. The callback holds
// a pointer to this object, so it must stay where it was made and not be copied.
struct Logged {
    std::vector<std::string> lines;
    Callback<void(const std::string&, const std::string&, LogLevel)> notice{
        [this](const std::string& text, const std::string&, LogLevel) { lines.push_back(text); }};
    Logged() {
        Log::SetTerminal(false);
        Log::Notice().Add(notice);
    }
    // Runs also when a failed ASSERT leaves the test early, so no callback to a dead object stays
    // registered and later tests get the terminal back.
    ~Logged() {
        Log::Notice().Remove(notice);
        Log::SetTerminal(true);
    }
};
} // namespace

TEST(DialogueDefine, IdsNamesAndHelpers) {
    // An id packs three numbers: the low 13 bits are the step, the next 7 bits the second number
    // of the asset name, and the rest the first. So (2 << 20) + (1 << 13) + 2 gives 2 and 1, and
    // the step 2 does not show in the name. 1048575 is the largest id below 1 << 20 and gives 0
    // and 127; a negative id keeps its sign in the first number.
    struct Case {
        std::int32_t id;
        const char* asset;
    } cases[] = {
        {(2 << 20) + (1 << 13) + 2, "PlotChapterData_2_1"},
        {0, "PlotChapterData_0_0"},
        {1048575, "PlotChapterData_0_127"},
        {-(1 << 20), "PlotChapterData_-1_0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DialogueDefine::GetDiaAssetById(DialogueType::PlotChapter, c.id), c.asset) << c.id;
    // The type changes only the prefix; the id is split in the same way.
    EXPECT_EQ(DialogueDefine::GetDiaAssetById(DialogueType::RelationCG, 3 << 20), "RelationCGData_3_0");

    EXPECT_FALSE(DialogueDefine::HaveTalkHead(DialogueTalkRole::NONE));
    EXPECT_FALSE(DialogueDefine::HaveTalkHead(DialogueTalkRole::Other_NoHead));
    EXPECT_TRUE(DialogueDefine::HaveTalkHead(DialogueTalkRole::Kalvet_E_H));
    EXPECT_TRUE(DialogueDefine::IsKalvetModel("DialogueRole_2_S"));
    // The name is compared with its case.
    EXPECT_FALSE(DialogueDefine::IsKalvetModel("dialoguerole_2_s"));

    Logged logged;
    // The number after Seq is multiplied by 1000 and the index added: 12 * 1000 + 3. The digits
    // after the underscore play no part.
    EXPECT_EQ(DialogueDefine::GetTimelineDialogueID("Seq12_0005", 3), 12003);
    EXPECT_TRUE(logged.lines.empty());
    // A name that breaks the rule gives back the index unchanged and logs one line. "Se_01" comes
    // close to the prefix but is refused as well, which makes two lines in all.
    EXPECT_EQ(DialogueDefine::GetTimelineDialogueID("Intro_01", 3), 3);
    EXPECT_EQ(DialogueDefine::GetTimelineDialogueID("Se_01", 4), 4);
    ASSERT_EQ(logged.lines.size(), 2u);
    EXPECT_NE(logged.lines[0].find("资源命名错误 应该是SeqXXX_XXXX"), std::string::npos);

    std::vector<Value> list;
    // On an empty list an index of 0 is ignored, while an index past the end of a filled list
    // throws, as the last check of this group shows.
    DialogueDefine::DeleteItem(0, list);
    EXPECT_TRUE(list.empty());
    for (int v : {1, 2, 1}) DialogueDefine::AddItem(Value(v), list);
    // The index only picks a value; the first item equal to it is what goes. Index 2 of 1, 2, 1
    // picks the second 1, the leading 1 is removed, and 2, 1 remain.
    DialogueDefine::DeleteItem(2, list); // the first 1 goes
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], Value(2));
    EXPECT_THROW(DialogueDefine::DeleteItem(5, list), IndexError);

    // The ids come in as text and go out as numbers. Empty text counts as 0, but text with
    // anything after the digits is an error, not a partial read.
    EXPECT_EQ(DialogueLogData("3", "2").ToJson(), R"({"curDialogueId":3,"preDialogueId":2})");
    EXPECT_EQ(DialogueLogData("", "").curDialogueId, 0);
    EXPECT_THROW(DialogueLogData("3x", "2"), FormatError);
}

TEST(LevelData, ItsJsonHasEveryFieldInOrderWithDefaultsAndNoNull) {
    // The first item fills nested records and lists; the second has only its ID, so what it writes
    // beyond that shows the defaults.
    auto level = Cast<LevelData>(Template::ParseAsset(R"({"$type": "LevelData", "LevelID": 7,
        "diaList": [{"ID": 1, "diaType": 4, "diaTalkData": {"RoleName": "Ann", "dialogueStr": "你好"},
                     "diaOptionData": {"optionItems": [{"OptionStr": "yes", "nextId": 2}]},
                     "roleDatas": [{"resName": "DialogueRole_1_S", "pos": {"x": 1.5, "y": 0, "z": 0.1},
                                    "roleActionDatas": [{"animType": 2, "actionName": "Wave"}],
                                    "roleBoneDatas": [{"boneNodeIndex": 3, "angle": {"x": 0, "y": 90, "z": 0}}]}],
                     "OtherTrans": {"type": 2, "transItems": [{"resName": "Cup", "actions": [{"name": "Spin"}]}]},
                     "SFXList": [{"SFXName": "door", "isVoice": true}],
                     "frameList": [{"type": 1, "time": 0.3, "strength": "2"}]},
                    {"ID": 2}]})",
                                                      "level.asset.json", nullptr));
    ASSERT_TRUE(level);
    const std::string json = level->ToJson();
    EXPECT_EQ(json.find("null"), std::string::npos) << json;
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix, and with it for the order of the keys.
    EXPECT_EQ(
        json.rfind(R"({"LevelID":7,"isTimelineDiag":false,"timelineRes":"","diaList":[{"UID":0,"ID":1,)", 0),
        0u)
        << json;
    Json parsed = Json::Parse(json);
    // The item that was given only an ID.
    const Json& fresh = parsed["diaList"].At(1);
    EXPECT_EQ(fresh["playModeTime"].AsDouble(), 2.0);
    EXPECT_EQ(fresh["MusicWeakerTime"].AsDouble(), -1.0);
    EXPECT_EQ(fresh["MusicStrongerTime"].AsDouble(), -1.0);
    EXPECT_TRUE(fresh["jumpEnable"].AsBool());
    // The talk record is written out with its own defaults although the item never named it.
    EXPECT_EQ(fresh["diaTalkData"]["roleType"].AsInt64(), 3);
    EXPECT_EQ(fresh["diaTalkList"].Elements().size(), 0u);
    EXPECT_EQ(fresh["SFXList"].Elements().size(), 0u);
    EXPECT_EQ(fresh["frameList"].Elements().size(), 0u);
    // Shortest round-trip floats: a 32-bit 0.1 reads as 0.1, not its double widening.
    EXPECT_NE(json.find(R"("pos":{"x":1.5,"y":0,"z":0.1})"), std::string::npos) << json;
    // The same holds for 0.3 here, and the strength stays a string although it looks like a
    // number.
    EXPECT_NE(json.find(R"("frameList":[{"type":1,"time":0.3,"strength":"2"}])"), std::string::npos);
    EXPECT_NE(json.find(R"("dialogueStr":"你好")"), std::string::npos);
}

TEST(LevelData, LuaReadsAndWritesTheRecordsAndDecodesTheJsonKeysInOrder) {
    Log::SetTerminal(false);
    auto level = Cast<LevelData>(Template::ParseAsset(
        R"({"$type": "LevelData", "LevelID": 3, "isTimelineDiag": true, "timelineRes": "Seq3_0001",
            "diaList": [{"ID": 9, "diaTalkData": {"RoleName": "Bo"}}]})",
        "level.asset.json", nullptr));
    auto env = MakeRef<LuaEnv>();
    // Lua gets the same level twice: as a live object whose fields it reads, and as JSON text for
    // the check of the key order.
    env->SetGlobal("Level", Value(Ref<Object>(level)));
    env->SetGlobal("LevelJson", Value(level->ToJson()));
    // Caught here so that a failed assert in the script becomes a test failure with its message
    // and the clean-up below still runs.
    try {
        // Lists count from 1 on the Lua side, so diaList[1] is the only item. The enum value reads
        // back as its number, 1. The key search stops after six matches: four keys of the level,
        // then UID and ID from inside the first item, because the pattern takes keys in text order
        // whatever their depth.
        env->DoString(R"lua(
            assert(Level.LevelID == 3 and Level.isTimelineDiag and Level.timelineRes == "Seq3_0001")
            local item = Level.diaList[1]
            assert(#Level.diaList == 1 and item.ID == 9 and item.diaTalkData.RoleName == "Bo")
            assert(item.playModeTime == 2 and item.jumpEnable == true)
            local ctrl = Native.DiaTimelineCtrlData()
            assert(ctrl.dialogueId == -1 and ctrl.clickEnable and ctrl.goTo == Native.GoToType.None)
            ctrl.goTo = Native.GoToType.Self
            assert(ctrl.goTo == 1)
            local talk = Native.DiaTimelineTalkData()
            talk.excelName = "Talk"
            assert(talk.excelName == "Talk")
            -- The keys come in declaration order.
            local keys = {}
            for k in LevelJson:gmatch('"([%w_]+)":') do keys[#keys + 1] = k if #keys == 6 then break end end
            assert(table.concat(keys, ",") == "LevelID,isTimelineDiag,timelineRes,diaList,UID,ID", table.concat(keys, ","))
        )lua",
                      "level");
    } catch (const LuaError& e) {
        ADD_FAILURE() << e.Message();
    }
    env->Dispose();
    FrameLoop::Shutdown();
    Log::SetTerminal(true);
}
