// Dialogue levels as data: LevelData (a data asset) holds a level's steps, DialogueItemData with
// their nested records, for the Lua scripts that play them; DiaTimelineCtrlData and
// DiaTimelineTalkData ride on the clips of timeline dialogues. The framework reads few of these
// fields; the names, order, types and defaults are what the scripts and stored levels rely on.
//
// DialogueDefine takes dialogue ids apart (chapter from bit 20 up, level in bits 13 to 19, the
// dialogue number in bits 0 to 9) and names the level assets:
//
//     DialogueDefine::GetDiaAssetById(DialogueType::PlotChapter, (2 << 20) + (1 << 13) + 2)
//         == "PlotChapterData_2_1"
#pragma once
#include "core/values/s_vector.h"
#include "engine/assets/bundle/asset_types.h"
#include "engine/base/json.h"
#include "engine/math/vector.h"
#include "engine/reflect/annotations.h"
#include "ui/widgets/small_widgets.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

enum class SCRIPT() DialogueType {
    Mission = 13,
    PlotChapter = 14,
    RelationCG = 16,
    RelationDialogue = 18,
    RelationDressing = 19
};
enum class SCRIPT() DialogueDiaType {
    ComTalk = 1,
    SpTalk = 2,
    Option = 4,
    ImageAnim = 7,
    Battle = 9,
    Dressing = 10,
    PlayVideo = 13,
    LittleGame = 18,
    FinishDialogue = 21
};
enum class SCRIPT() DialogueBGType { FadeIn = 1, FadeOut = 2 };
enum class SCRIPT() DialogueFrameType { None = 0, Shake = 1, Flash = 2, Memory = 3 };
enum class SCRIPT() DialogueTalkRole {
    NONE = -1,
    Kalvet_Head = 0,
    Kalvet_E_H = 1,
    Other_Head = 2,
    Other_NoHead = 3,
    Other_E_H = 4,
    Other_E_NH = 5,
    Empty = 6,
    TimeLine_Empty = 7
};
enum class SCRIPT() DiaRoleResType { Res2D = 1, Res3D = 2 };
enum class SCRIPT() DiaRoleAnimType { Body = 1, Face = 2 };
enum class SCRIPT() DiaRoleChangeAnim { None = 0, FadeIn = 1, FadeOut = 2, All = 3 };
enum class SCRIPT() RoleAnimType { None = 0, Rotate = 1, Walk = 2 };
enum class SCRIPT() OtherTransType { Texture_2D = 1, Obj_3D = 2, Effect_3D = 3, Effect_2D = 4 };
enum class SCRIPT() DialogueDepth {
    BG = 0,
    Role = 1,
    BackBottomUI = 2,
    BottomUI = 3,
    BackTopUI = 4,
    TopUI = 5,
    TopAll = 6
};
enum class SCRIPT() OperateType { None = 0, Click = 1, Slide = 2, Drag = 3, Paint = 4, UseCard = 5 };
enum class SCRIPT() OperateResult { None = 0, NextDia = 1, PlayAnim = 2, StopAnim = 3, ChangePic = 4 };
enum class SCRIPT() OperateTar { Self = 0, Obj3D = 1 };
enum class SCRIPT() GoToType { None = 0, Self = 1, Other = 2 };

struct SCRIPT() DiaTalkData {
    STORED() std::string RoleName;
    STORED() std::string RoleHead;
    STORED() std::string dialogueStr;
    STORED() float diaSpeed = 0;
    STORED() SVector2 diaPos;
    STORED() DialogueTalkRole roleType = DialogueTalkRole::Other_NoHead;
    STORED() std::int32_t RoleIndex = 0;
    STORED() float ShakeTime = 0;
    STORED() float strength = 0;
};

struct SCRIPT() OptionItem {
    STORED() std::string OptionStr;
    STORED() std::int32_t nextId = 0;
    STORED() std::int32_t RewardId = 0;
};

struct SCRIPT() DiaOptionData {
    STORED() std::vector<OptionItem> optionItems;
};

struct SCRIPT() DiaImageAnimData {
    STORED() std::string resName;
    STORED() bool haveImageAnim = false;
    STORED()::ImageAnim imageAnim;
    STORED() bool haveScaleAnim = false;
    STORED() float scaleStartValue = 1.0f;
    STORED() float scaleTarValue = 0;
    STORED() float scaleTime = 0;
    STORED() float scaleDelay = 0;
    STORED() bool havePosAnim = false;
    STORED() bool haveStayPos = false;
    STORED() SVector2 inPos;
    STORED() SVector2 outPos;
    STORED() SVector2 stayPos;
    STORED() float preTime = 0;
    STORED() float preDelay = 0;
    STORED() float time = 0;
    STORED() float delay = 0;
};

struct SCRIPT() RoleActionData {
    STORED() DiaRoleAnimType animType {};
    STORED() std::string actionName;
    STORED() float delayTime = 0;
    STORED() float crossTime = 0;
    STORED() bool isLoopSpeek = false;
    STORED() float speekTime = 0;
    STORED() float lcrossTime = 0;
};

struct SCRIPT() RoleBoneData {
    STORED() std::int32_t boneNodeIndex = 0;
    STORED() std::string boneResName;
    STORED() SVector3 angle;
};

struct SCRIPT() RoleData {
    STORED() DiaRoleResType resType = DiaRoleResType::Res3D;
    STORED() std::string resName;
    STORED() std::vector<RoleActionData> roleActionDatas;
    STORED() std::vector<RoleBoneData> roleBoneDatas;
    STORED() bool needPlayShy = false;
    STORED() std::int32_t shyType = 0;
    STORED() float shyDelay = 0;
    STORED() float shyFadeInTime = 0;
    STORED() float shyStayTime = 0;
    STORED() float shyFadeOutTime = 0;
    STORED() bool usePrePos = false;
    STORED() std::int32_t posType = 0;
    STORED() bool customPos = true;
    STORED() SVector3 pos;
    STORED() float rotateY = 0;
    STORED() bool IsQModel = false;
    STORED() std::string QH_Img;
    STORED() std::string QF_Img;
    STORED() bool useAddFace = true;
    STORED() std::int32_t depth = 0;
    STORED() DiaRoleChangeAnim changeAnim = DiaRoleChangeAnim::None;
    STORED() std::string clothList;
    STORED() DiaRoleChangeAnim grayAnim = DiaRoleChangeAnim::None;
    STORED() bool spLight = false;
    STORED() RoleAnimType animType = RoleAnimType::None;
    STORED() bool defaultOriginPos = true;
    STORED() SVector3 moveOriginPos;
    STORED() SVector3 moveTargetPos;
    STORED() float moveEndRotateY = 0;
    STORED() SVector3 moveLookAtPos;
    STORED() float AngleY = 0;
};

struct SCRIPT() ActionData {
    STORED() std::string name;
    STORED() float delay = 0;
    STORED() float cross = 0;
};

struct SCRIPT() TransItem {
    STORED() std::string resName;
    STORED() std::vector<ActionData> actions;
    STORED() SVector3 pos;
    STORED() float delay = 0;
    STORED() float time = 0;
    STORED() DialogueDepth depth = DialogueDepth::BG;
    STORED() std::int32_t addSort = 0;
    STORED() SVector3 rotate;
};

struct SCRIPT() OtherTrans {
    STORED() OtherTransType type {};
    STORED() std::vector<TransItem> transItems;
};

struct SCRIPT() DiaFrameData {
    STORED() DialogueFrameType type = DialogueFrameType::None;
    STORED() float time = 0;
    STORED() std::string strength;
};

struct SCRIPT() DiaSceneAnimData {
    STORED() bool useRoleBgData = false;
    STORED() float startScale = 1.0f;
    STORED() float endScale = 1.0f;
    STORED() float scaleTime = 0;
    STORED() SVector2 inPos;
    STORED() SVector2 outPos;
    STORED() float posTime = 0;
};

struct SCRIPT() DiaSFXData {
    STORED() std::string SFXName;
    STORED() bool isVoice = false;
    STORED() bool isLoop = false;
    STORED() bool isStart = false;
    STORED() float startDelay = 0;
};

/// One dialogue step.
struct SCRIPT() DialogueItemData {
    STORED() std::int32_t UID = 0;
    STORED() std::int32_t ID = 0;
    STORED() std::int32_t nextID = 0;
    STORED() DialogueType type {};
    STORED() DialogueDiaType diaType {};
    STORED() DiaTalkData diaTalkData;
    STORED() float diaTalkDelay = 0;
    STORED() std::vector<DiaTalkData> diaTalkList;
    STORED() DiaOptionData diaOptionData;
    STORED() DiaImageAnimData diaImageAnimData;
    STORED() std::string functionId;
    STORED() std::string battleDress;
    STORED() std::vector<RoleData> roleDatas;
    STORED() bool isPlayMode = false;
    STORED() float playModeTime = 2.0f;
    STORED() bool sceneDiaBG = false;
    STORED() std::string diaBG;
    STORED() bool isHaveBGAnim = false;
    STORED() DialogueBGType diaBGAnimType {};
    STORED() float diaBGAnimTime = 0;
    STORED() bool isWhite = false;
    STORED() bool haveOtherTrans = false;
    STORED()::OtherTrans OtherTrans;
    STORED() std::string Music;
    STORED() float MusicWeakerTime = -1.0f;
    STORED() float MusicStrongerTime = -1.0f;
    STORED() std::vector<DiaSFXData> SFXList;
    STORED() bool needRecord = false;
    STORED() std::int32_t RewardId = 0;
    STORED() std::vector<DiaFrameData> frameList;
    STORED() bool haveSceneAnim = false;
    STORED() DiaSceneAnimData diaSceneAnim;
    STORED() bool videoLoop = false;
    STORED() bool resetVideoBtn = false;
    STORED() SVector2 vedioBtnPos;
    STORED() SVector2 vedioBtnSize;
    STORED() bool characterShow = false;
    STORED() std::int32_t characterId = 0;
    STORED() std::string timelineCtrlName;
    STORED() bool jumpEnable = true;
    STORED() std::string TimelineChangeSceneRes;
    STORED() float changeSceneOffset = 0;
    STORED() bool sendClientLog = false;
};

struct SCRIPT() OperateModel {
    STORED() std::string resName;
    STORED() std::string actionName;
    STORED() SVector3 pos;
};

struct SCRIPT() OperateItem {
    STORED() OperateType type = OperateType::None;
    STORED() std::int32_t OptTime = 0;
    STORED() std::string resName;
    STORED() SVector2 position;
    STORED() SVector2 size;
    STORED() float angle = 0;
    STORED() float distance = 0;
    STORED() SVector2 tarPos;
    STORED() SVector2 tarSize;
    STORED() std::string tipEffect;
    STORED() OperateResult result = OperateResult::None;
    STORED() std::int32_t nextId = 0;
    STORED() std::int32_t RewardId = 0;
    STORED() float StopTime = 0;
    STORED() OperateTar optTar = OperateTar::Self;
    STORED() std::vector<OperateModel> models;
    STORED() bool isClick = false;
};

/// An interaction step.
struct SCRIPT() DiaOperateData {
    STORED() std::vector<OperateItem> operateItems;
    STORED() bool UseCard = false;
    STORED() std::string ChangeBG;
    STORED() std::string CardPic;
    STORED() std::string CardDP;
    STORED() bool UseOptCount = false;
    STORED() std::int32_t TimeCount = 0;
    STORED() float LocalY = 0;
    STORED() float LocalDefeatY = 0;
    STORED() std::int32_t DefeatId = 0;
    STORED() std::string tipStr;
    STORED() SVector2 tipPos;
};

/// The data of a talk clip of a timeline dialogue.
class SCRIPT() DiaTimelineTalkData final : public Engine::Object {
public:
    STORED() std::int32_t roleTypeID = 0;
    STORED() std::int32_t roleNameID = 0;
    STORED() std::string roleHead;
    /// The text table of the line (the talk track puts its own table's name here when it has one).
    STORED() std::string excelName;
    STORED() std::int32_t dialogueStrID = 0;
};

/// The data of a control clip of a timeline dialogue.
class SCRIPT() DiaTimelineCtrlData final : public Engine::Object {
public:
    /// Entering a clip whose goTo is Self tells the scripts nothing.
    STORED() GoToType goTo = GoToType::None;
    STORED() std::int32_t goToTypeId = 0;
    STORED() std::int32_t goToDialogueId = 0;
    /// Set when the track is built: chapter id times 10000 plus the clip's index by start time.
    STORED() std::int32_t dialogueId = -1;
    STORED() bool jumpEnable = true;
    STORED() std::int32_t rewardGroupId = 0;
    STORED() bool sendClientLog = true;
    STORED() std::int32_t ctrlTypeID = 0;
    STORED() std::int32_t intArg = 0;
    STORED() std::string strArg;
    /// Set to the clip's duration when the track is built.
    STORED() double clipLength = 0;
    STORED() bool clickEnable = true;
    STORED() bool isLoop = false;
    STORED() bool autoJump = false;
};

/// One step of the dialogue log.
class SCRIPT() DialogueLogData final : public Engine::Object {
public:
    DialogueLogData() = default;
    /// Both texts as decimal integers (empty: 0); FormatError otherwise.
    DialogueLogData(const std::string& id, const std::string& preid);
    std::int32_t curDialogueId = 0;
    std::int32_t preDialogueId = 0;
    /// {"curDialogueId":3,"preDialogueId":2}
    std::string ToJson() const;
};

/// A dialogue level: its steps, and for a timeline dialogue the timeline's asset.
class SCRIPT() LevelData final : public Engine::BundleAsset {
public:
    STORED() std::int32_t LevelID = 0;
    STORED() bool isTimelineDiag = false;
    STORED() std::string timelineRes;
    STORED() std::vector<DialogueItemData> diaList;

    /// Levels are authored elsewhere: nothing to save at run time.
    void Save() {}
    /// The whole level as the scripts read it: the four fields in order, nested records as
    /// objects, lists as arrays, enumerations as numbers; no null anywhere.
    std::string ToJson() const;
};

/// The fixed folders, the bit layout of dialogue ids and the asset names of levels.
class SCRIPT() DialogueDefine final {
public:
    static constexpr int DiaBitNum = 0;
    static constexpr int ChooseBitNum = 10;
    static constexpr int EmptyBitNum = 11;
    static constexpr int LevelBitNum = 13;
    static constexpr int ChapterBitNum = 20;
    static constexpr int LevelMaxNum = 127;
    static constexpr int DiaMaxNum = 1023;

    static std::string SoundPath;
    static std::string BGPath;
    static std::string BGPath_3D;
    static std::string CGPath;
    static std::string HeroPath;
    static std::string HeadPath;
    static std::string IllustrationPath;
    static std::string SceneChangePath;
    static std::vector<std::string> kalvetModel;

    static std::int32_t ChapterOf(std::int32_t id) noexcept { return id >> ChapterBitNum; }
    static std::int32_t LevelOf(std::int32_t id) noexcept {
        return (id & (LevelMaxNum << LevelBitNum)) >> LevelBitNum;
    }
    /// "PlotChapterData_2_1" for a dialogue of chapter 2, level 1.
    static std::string GetDiaAssetById(DialogueType diatype, std::int32_t id);
    /// "{data}/Res/DialogueData/{type}/{chapter}/{type}Data_{chapter}_{level}.asset".
    static std::string GetResPath(DialogueType diatype, std::int32_t levelId, std::int32_t ChapterId);
    static bool HaveTalkHead(DialogueTalkRole talkRole) noexcept;
    static bool IsKalvetModel(const std::string& resName);
    /// clipIndex + n * 1000 for a resource named "Seq{n}_..."; a badly named one logs and gives clipIndex.
    static std::int32_t GetTimelineDialogueID(const std::string& resName, std::int32_t clipIndex);
    static void AddDicItem(std::map<std::string, Engine::Value>& tar, const std::string& key,
                           const Engine::Value& val);
    static void AddItem(const Engine::Value& item, std::vector<Engine::Value>& tar);
    /// Removes the first element equal to tar[index] (with repeats, maybe an earlier one); an
    /// empty list is left alone; index out of the list throws.
    static void DeleteItem(int index, std::vector<Engine::Value>& tar);
};
