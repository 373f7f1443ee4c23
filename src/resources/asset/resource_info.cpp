#include "resources/asset/resource_info.h"

#include "core/log/debug_helper.h"
#include "core/seams/service_seams.h"
#include "engine/assets/bundle/asset_decoders.h"
#include "engine/assets/bundle/bundle.h"
#include "engine/base/error.h"
#include "engine/base/log.h"
#include "resources/asset/resource_const.h"

#include <filesystem>

namespace Util::Resource {

using DebugTools::DebugHelper;
using DebugTools::DebugTypeEnum;

namespace {

constexpr char kListMagic[4] = {'K', 'V', 'R', 'L'};
constexpr std::uint32_t kListVersion = 1;

void PutVarint(std::string& out, std::uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7f) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}
void PutText(std::string& out, std::string_view s) {
    PutVarint(out, s.size());
    out.append(s);
}

class Reader {
public:
    explicit Reader(std::string_view b)
        : b_(b) {}
    std::uint64_t Varint() {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (pos_ >= b_.size()) Fail();
            auto c = static_cast<std::uint8_t>(b_[pos_++]);
            v |= std::uint64_t(c & 0x7f) << shift;
            if (!(c & 0x80)) return v;
        }
        Fail();
    }
    std::int32_t Int() { return static_cast<std::int32_t>(static_cast<std::uint32_t>(Varint())); }
    std::size_t Count() {
        std::uint64_t n = Varint();
        if (n > b_.size() - pos_) Fail();
        return static_cast<std::size_t>(n);
    }
    std::string Text() {
        std::size_t n = Count();
        std::string s(b_.substr(pos_, n));
        pos_ += n;
        return s;
    }
    std::uint8_t Byte() {
        if (pos_ >= b_.size()) Fail();
        return static_cast<std::uint8_t>(b_[pos_++]);
    }
    void Expect(std::string_view magic) {
        if (b_.substr(0, magic.size()) != magic)
            throw Engine::FormatError("the resource list is damaged: it does not start like one");
        pos_ = magic.size();
    }
    bool AtEnd() const { return pos_ == b_.size(); }
    [[noreturn]] static void Fail() {
        throw Engine::FormatError("the resource list is damaged: it ends early");
    }

private:
    std::string_view b_;
    std::size_t pos_ = 0;
};

bool StartsWith(const std::string& s, std::string_view p) {
    return s.size() >= p.size() && s.compare(0, p.size(), p) == 0;
}
bool EndsWith(const std::string& s, std::string_view p) {
    return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

} // namespace

std::string ResourceInfo::assetBundleName() {
    if (a.empty()) {
        std::string file = std::filesystem::path(h).filename().string();
        a = file.substr(0, file.rfind('.'));
    }
    return a;
}

std::string ResourceInfo::GetLanguageSuffix(int type) {
    return LanguageSource::Suffix(type);
}

LanguageType ResourceInfo::GetLanguageType(const std::string& assetName) {
    std::string file = assetName.substr(
        assetName.find_last_of('/') == std::string::npos ? 0 : assetName.find_last_of('/') + 1);
    if (auto dot = file.rfind('.'); dot != std::string::npos) file.resize(dot);
    for (int i = 1; i <= 13; ++i)
        if (EndsWith(file, GetLanguageSuffix(i))) return static_cast<LanguageType>(i);
    return LanguageType::None;
}

std::string ResourceInfo::GetLangSourceName(const std::string& name) {
    LanguageType lang = GetLanguageType(name);
    if (lang == LanguageType::None) return name;
    const std::string suffix = GetLanguageSuffix(static_cast<int>(lang));
    std::string out;
    for (std::size_t i = 0; i < name.size();) {
        if (name.compare(i, suffix.size(), suffix) == 0) {
            i += suffix.size();
        } else {
            out.push_back(name[i++]);
        }
    }
    return out;
}

void ResourceInfo::Init(const std::string& suffix, const std::string& assetBundleName) {
    if (suffix.find("lua") != std::string::npos || suffix.find("txt") != std::string::npos)
        t = ResourceType::LuaScript;
    else if (suffix.find("shader") != std::string::npos)
        t = ResourceType::Shader;
    else if (suffix.find("otf") != std::string::npos || suffix.find("ttf") != std::string::npos)
        t = ResourceType::Font;
    else if (StartsWith(assetBundleName, "proto"))
        t = ResourceType::Proto;
    else if (StartsWith(assetBundleName, "scene"))
        t = ResourceType::Scene;
    else
        t = ResourceType::Object;
    if (EndsWith(assetBundleName, "preload"))
        m = ResourceLoadMode::PreLoad;
    else if (EndsWith(assetBundleName, "norelease"))
        m = ResourceLoadMode::NoRelease;
    else if (EndsWith(assetBundleName, "std"))
        m = ResourceLoadMode::StdAsset;
}

void ResourceInfoFile::AfterRead() {
    m_data.clear();
    complete_ = false;
    for (auto& e : m_list) {
        if (!e || e->n.empty()) continue;
        if (!e->allDepsIndex.empty()) {
            std::vector<std::string> deps(e->allDepsIndex.size());
            for (std::size_t i = 0; i < deps.size(); ++i) {
                std::int32_t k = e->allDepsIndex[i];
                if (k < 0 || static_cast<std::size_t>(k) >= m_list.size() ||
                    !m_list[static_cast<std::size_t>(k)])
                    throw Engine::FormatError("the resource list entry '" + e->n + "' depends on entry " +
                                              std::to_string(k) + ", which does not exist");
                deps[i] = m_list[static_cast<std::size_t>(k)]->h;
            }
            e->allDeps = std::move(deps);
        }
        if (!m_data.emplace(e->n, e).second)
            throw Engine::FormatError("the resource list names '" + e->n + "' twice");
    }
    complete_ = true;
}

Engine::Ref<ResourceInfoFile> ResourceInfoFile::Decode(std::string_view bytes) {
    Reader r(bytes);
    r.Expect(std::string_view(kListMagic, 4));
    std::uint32_t version = 0;
    for (int i = 0; i < 4; ++i) version |= std::uint32_t(r.Byte()) << (8 * i);
    if (version != kListVersion)
        throw Engine::FormatError("a resource list of version " + std::to_string(version) +
                                  " cannot be read");
    auto file = Engine::MakeRef<ResourceInfoFile>();
    std::size_t langs = r.Count();
    for (std::size_t i = 0; i < langs; ++i)
        file->m_languageList.push_back(static_cast<LanguageType>(r.Int()));
    std::size_t n = r.Count();
    file->m_list.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        auto e = Engine::MakeRef<ResourceInfo>();
        e->n = r.Text();
        if (r.Byte()) e->a = r.Text();
        std::size_t deps = r.Count();
        e->allDepsIndex.reserve(deps);
        for (std::size_t k = 0; k < deps; ++k) e->allDepsIndex.push_back(r.Int());
        e->h = r.Text();
        e->t = static_cast<ResourceType>(r.Int());
        e->m = static_cast<ResourceLoadMode>(r.Int());
        e->l = static_cast<LanguageType>(r.Int());
        file->m_list.push_back(std::move(e));
    }
    if (!r.AtEnd()) throw Engine::FormatError("the resource list is damaged: it has bytes after its end");
    try {
        file->AfterRead();
    } catch (const Engine::Error& e) {
        DebugHelper::LogError(e.Message());
    }
    return file;
}

std::string ResourceInfoFile::Encode() const {
    std::string out(kListMagic, 4);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((kListVersion >> (8 * i)) & 0xff));
    PutVarint(out, m_languageList.size());
    for (auto l : m_languageList) PutVarint(out, static_cast<std::uint32_t>(l));
    PutVarint(out, m_list.size());
    for (auto& e : m_list) {
        PutText(out, e->n);
        out.push_back(e->a.empty() ? 0 : 1);
        if (!e->a.empty()) PutText(out, e->a);
        PutVarint(out, e->allDepsIndex.size());
        for (auto k : e->allDepsIndex) PutVarint(out, static_cast<std::uint32_t>(k));
        PutText(out, e->h);
        PutVarint(out, static_cast<std::uint32_t>(e->t));
        PutVarint(out, static_cast<std::uint32_t>(e->m));
        PutVarint(out, static_cast<std::uint32_t>(e->l));
    }
    return out;
}

void ResourceInfoFileHelper::RegisterDecoder() {
    static bool done = false;
    if (done) return;
    done = true;
    Engine::AssetDecoders::Register(ResourceInfoFile::kClassName, [](const Engine::AssetSource& s) {
        return Engine::Ref<Engine::Object>(ResourceInfoFile::Decode(s.Text()));
    });
}

Engine::Ref<ResourceInfoFile> ResourceInfoFileHelper::Load(const std::string& path) {
    RegisterDecoder();
    Engine::Ref<Engine::Bundle> bundle = Engine::Bundle::LoadFromFile(path);
    if (!bundle) return nullptr;
    auto list = Engine::Cast<ResourceInfoFile>(bundle->LoadAsset(ResourceConst::InfoListFileName));
    bundle->Unload(false);
    return list;
}

Engine::Ref<ResourceInfoFile> ResourceInfoFileHelper::LoadDownloadList() {
    if (Seams::HotUpdate::IsUnzipping() && Seams::HotUpdate::IsUnzipping()()) return nullptr;
    const std::string path = ResourceConst::Resource_UpdatePath + "/" + ResourceConst::InfoListFileName;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
    Engine::Ref<ResourceInfoFile> list;
    try {
        list = Load(path);
    } catch (const std::exception&) {
        list = nullptr;
    }
    // A list that cannot be read whole counts as none: half a list would hide content.
    if (!list || !list->Complete()) {
        DebugHelper::LogFatal("LoadDownloadList 文件损坏 " + path);
        return nullptr;
    }
    return list;
}

Engine::Ref<ResourceInfoFile> ResourceInfoFileHelper::LoadStreamingList() {
    const std::string path = ResourceConst::StreamPath + "/" + ResourceConst::InfoListFileName;
    DebugHelper::Log("LoadStreamingList : " + path);
    return Load(path);
}

} // namespace Util::Resource
