/*
 * Turns dialogue levels into JSON text and works out dialogue ids and asset names.
 * LevelData::ToJson looks up its reflected type and hands itself to WriteFields, which writes each
 * stored field through Write; Write calls back into WriteFields for nested records and into itself
 * for lists. All of them append to one string, so the order of the reflected properties is the
 * order in the text. The DialogueDefine functions share TypeName, so both forms of a level's asset
 * name agree.
 */
#include "story/dialogue/dialogue_data.h"

#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/platform/folders.h"
#include "engine/reflect/type_info.h"
#include "engine/reflect/value_call.h"

#include <algorithm>
#include <charconv>
#include <cstring>

using namespace Engine;

// Mutable statics, so an assignment changes the folder for every later reader.
std::string DialogueDefine::SoundPath = "Assets/Res/Audio/Dialogue";
std::string DialogueDefine::BGPath = "Assets/Res/Icon/CGImage";
std::string DialogueDefine::BGPath_3D = "Assets/Res/3DRes/Scene/Plot/prefab";
std::string DialogueDefine::CGPath = "Assets/Res/Icon/CGImage";
std::string DialogueDefine::HeroPath = "Assets/Res/UI/Icon/NPC/RoleLiHui";
std::string DialogueDefine::HeadPath = "Assets/Res/UI/DialoguePanel/Image/RoleHead";
std::string DialogueDefine::IllustrationPath = "Assets/Res/Icon/Illustration";
std::string DialogueDefine::SceneChangePath = "Assets/Res/3DRes/Dialogue/SceneChangeTimeline/Prefab";
std::vector<std::string> DialogueDefine::kalvetModel = {"DialogueRole_1_S", "DialogueRole_2_S"};

namespace {

// The result becomes part of asset names, so changing a word here changes which level assets are
// looked for.
std::string TypeName(DialogueType t) {
    switch (t) {
    case DialogueType::Mission:
        return "Mission";
    case DialogueType::PlotChapter:
        return "PlotChapter";
    case DialogueType::RelationCG:
        return "RelationCG";
    case DialogueType::RelationDialogue:
        return "RelationDialogue";
    case DialogueType::RelationDressing:
        return "RelationDressing";
    }
    return std::to_string(static_cast<int>(t)); // an unnamed value, as its number
}

// Accepts a leading minus but no plus sign or spaces. A value beyond 32 bits throws like any other
// bad text.
std::int32_t ParseInt(const std::string& text, const char* what) {
    if (text.empty()) return 0;
    std::int32_t v = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    // Both tests are needed: "12a" parses as 12 without an error code, and only the stop before
    // the end gives it away.
    if (ec != std::errc() || p != end)
        throw FormatError(std::string(what) + " \"" + text + "\" is not a decimal integer");
    return v;
}

// The level's JSON: records as objects of their fields in order, enumerations as numbers,
// 32-bit floats in their shortest round-trip form.
void Write(std::string& out, const Value& v, const Reflect::TypeRef* type);

// Narrowing first matters for 32-bit fields: 0.1f widened to double would print as
// 0.10000000149011612, while the narrowed value prints as 0.1.
void WriteFloat(std::string& out, double d, bool single) {
    char buf[64];
    std::to_chars_result r = single ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(d))
                                    : std::to_chars(buf, buf + sizeof buf, d);
    std::string s(buf, r.ptr);
    if (s == "inf" || s == "-inf" || s == "nan" || s == "-nan") s = "0"; // JSON has none of them
    out += s;
}

void WriteFields(std::string& out, const Reflect::TypeInfo* type, void* self) {
    out += '{';
    bool first = true;
    for (const Reflect::Property& p : type->Properties()) {
        // Statics, and properties that are not plain fields or have no getter, stay out of the
        // text.
        if ((p.flags & Reflect::kStatic) || !(p.flags & Reflect::kField) || !p.get) continue;
        if (!first) out += ',';
        first = false;
        // Dumping the name as a JSON string adds the quotes and any escapes.
        out += Json(std::string(p.name)).Dump();
        out += ':';
        // The declared type goes along because the value alone does not tell a 32-bit float from a
        // 64-bit one.
        Write(out, Reflect::GetMember(type, self, p.name), p.type);
    }
    out += '}';
}

// The type may be null; it only guides how floats are written, which then get double precision.
void Write(std::string& out, const Value& v, const Reflect::TypeRef* type) {
    switch (v.GetKind()) {
    case Value::Kind::None:
        out += "null";
        return;
    case Value::Kind::Bool:
        out += v.AsBool() ? "true" : "false";
        return;
    case Value::Kind::Int:
        out += std::to_string(v.AsInt());
        return;
    case Value::Kind::Float:
        WriteFloat(out, v.AsFloat(), type && type->kind == Reflect::Kind::Float && type->bits == 32);
        return;
    case Value::Kind::String:
        out += Json(v.AsString()).Dump();
        return;
    case Value::Kind::Struct:
        // The cast only satisfies WriteFields' signature; the record is read, not changed.
        WriteFields(out, v.StructType(), const_cast<void*>(v.StructData()));
        return;
    case Value::Kind::List: {
        out += '[';
        bool first = true;
        for (const Value& e : v.AsList()) {
            if (!first) out += ',';
            first = false;
            Write(out, e, type && type->element ? type->element : nullptr);
        }
        out += ']';
        return;
    }
    // Throwing drops the half-written text, which is local to ToJson, so callers get no partial
    // JSON.
    default:
        throw StateError("a " + v.Describe() + " has no place in a level's JSON");
    }
}

} // namespace

// A bad text throws out of the initialisers, with a message naming which of the two ids it was.
DialogueLogData::DialogueLogData(const std::string& id, const std::string& preid)
    : curDialogueId(ParseInt(id, "dialogue id"))
    , preDialogueId(ParseInt(preid, "previous dialogue id")) {}

std::string DialogueLogData::ToJson() const {
    return "{\"curDialogueId\":" + std::to_string(curDialogueId) +
           ",\"preDialogueId\":" + std::to_string(preDialogueId) + "}";
}

std::string LevelData::ToJson() const {
    const Reflect::TypeInfo* type = Reflect::Registry::Find(typeid(LevelData));
    if (!type) throw StateError("LevelData is not on the type table");
    std::string out;
    WriteFields(out, type, const_cast<LevelData*>(this));
    return out;
}

// The dialogue number has no part in the name, so all dialogues of a level share an asset. For
// Mission and id 3186695, which is (3 << 20) + (5 << 13) + 7, the result is "MissionData_3_5".
std::string DialogueDefine::GetDiaAssetById(DialogueType diatype, std::int32_t id) {
    return TypeName(diatype) + "Data_" + std::to_string(ChapterOf(id)) + "_" + std::to_string(LevelOf(id));
}

// Level comes before chapter in the parameters but after it in the path; both are integers, so
// swapped arguments compile silently.
std::string DialogueDefine::GetResPath(DialogueType diatype, std::int32_t levelId, std::int32_t ChapterId) {
    const std::string t = TypeName(diatype), c = std::to_string(ChapterId);
    return Folders::Data().generic_string() + "/Res/DialogueData/" + t + "/" + c + "/" + t + "Data_" + c +
           "_" + std::to_string(levelId) + ".asset";
}

bool DialogueDefine::HaveTalkHead(DialogueTalkRole r) noexcept {
    // The roles are listed singly because their values are not a run: Other_NoHead (3) lies
    // between Other_Head (2) and Other_E_H (4).
    return r == DialogueTalkRole::Kalvet_Head || r == DialogueTalkRole::Kalvet_E_H ||
           r == DialogueTalkRole::Other_Head || r == DialogueTalkRole::Other_E_H;
}

bool DialogueDefine::IsKalvetModel(const std::string& resName) {
    return std::find(kalvetModel.begin(), kalvetModel.end(), resName) != kalvetModel.end();
}

// "Seq12_Intro" with clipIndex 4 gives 12 * 1000 + 4 = 12004. The first three characters are
// skipped without being compared.
std::int32_t DialogueDefine::GetTimelineDialogueID(const std::string& resName, std::int32_t clipIndex) {
    // Without an underscore, find gives npos and the whole name is taken, so "Seq12" also yields
    // 12.
    const std::string first = resName.substr(0, resName.find('_'));
    std::int32_t n = 0;
    bool ok = first.size() >= 3;
    if (ok) {
        const char* b = first.data() + 3;
        const char* e = first.data() + first.size();
        auto [p, ec] = std::from_chars(b, e, n);
        ok = b != e && ec == std::errc() && p == e;
    }
    if (!ok) {
        Log::Error("资源命名错误 应该是SeqXXX_XXXX");
        // Parsing "Seq12a" leaves 12 in n before the check fails, so it must be cleared for the
        // result to be clipIndex alone.
        n = 0;
    }
    // Unsigned arithmetic makes a very large n wrap around instead of overflowing a signed
    // integer, which would be undefined.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(clipIndex) +
                                     static_cast<std::uint32_t>(n) * 1000u);
}

void DialogueDefine::AddDicItem(std::map<std::string, Value>& tar, const std::string& key, const Value& val) {
    // An existing key has its value replaced.
    tar[key] = val;
}

void DialogueDefine::AddItem(const Value& item, std::vector<Value>& tar) {
    tar.push_back(item);
}

void DialogueDefine::DeleteItem(int index, std::vector<Value>& tar) {
    // Comes before the range check, so no index throws on an empty list.
    if (tar.empty()) return;
    if (index < 0 || static_cast<std::size_t>(index) >= tar.size())
        throw IndexError("index " + std::to_string(index) + " of a list of " + std::to_string(tar.size()));
    // The search is by value, not position: index 2 of {a, b, a} removes the first a and leaves
    // {b, a}.
    const Value item = tar[static_cast<std::size_t>(index)];
    auto it = std::find(tar.begin(), tar.end(), item);
    tar.erase(it);
}
