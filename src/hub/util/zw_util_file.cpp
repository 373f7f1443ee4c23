#include "hub/util/zw_util_file.h"

#include "engine/base/base64.h"
#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/base/text.h"
#include "engine/io/cipher.h"
#include "engine/io/http_client.h"
#include "engine/platform/folders.h"
#include "engine/platform/services/handheld.h"
#include "hub/util/zw_utils.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

std::string& ZWUtilPath::BuildConfigPathField() {
    static std::string path = "/YarloV2/Resources/" + ZWUtilPath::buildConfigName;
    return path;
}

namespace {

const std::string kRootDir = "Assets/YarloV2/";

std::string Persistent() {
    return Engine::Folders::Persistent().string();
}
std::string Streaming() {
    return Engine::Folders::Streaming().string();
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
std::string ReplaceAll(std::string s, std::string_view from, std::string_view to) {
    for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
        s.replace(at, from.size(), to);
    return s;
}
std::string Replace(std::string s, std::initializer_list<char> from, char to) {
    for (char& c : s)
        if (std::find(from.begin(), from.end(), c) != from.end()) c = to;
    return s;
}
std::string Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

} // namespace

std::string ZWUtilPath::buildConfigPath() {
    return BuildConfigPathField();
}
void ZWUtilPath::buildConfigPath(std::string path) {
    BuildConfigPathField() = std::move(path);
}
std::string ZWUtilPath::GetDownloadDir() {
    return Persistent();
}
std::string ZWUtilPath::JSDownloadDir() {
    return Persistent() + "/yarlo_download/zwjs";
}
std::string ZWUtilPath::JSDownloadPath() {
    return Persistent() + "/yarlo_download/zwjs.bundle";
}
std::string ZWUtilPath::ABDownloadDir() {
    return "/yarlo_download/assetbundles";
}
std::string ZWUtilPath::BundleDownloadDir() {
    return Persistent() + ABDownloadDir();
}
std::string ZWUtilPath::BundleStreamDirIO() {
    return Streaming() + ABBuildDir;
}
std::string ZWUtilPath::BundleStreamDirWWW() {
    return Streaming() + ABBuildDir;
}
std::string ZWUtilPath::GetStreamAssetsPathWWW() {
    return Streaming();
}
std::string ZWUtilPath::GetStreamAssetsPathIO() {
    return Streaming();
}
std::string ZWUtilPath::JSBuildTempDir() {
    throw Engine::StateError("only editor");
}
std::string ZWUtilPath::JSBuildTempPath() {
    throw Engine::StateError("only editor");
}
std::string ZWUtilPath::ABBuildTempDir() {
    throw Engine::StateError("only editor");
}

bool ZWUtilPath::IsZWAtlasSprite(const std::string& assetPath) {
    return assetPath.find("ZWAtlas/") != std::string::npos && !assetPath.ends_with(".spriteatlas");
}

std::optional<std::string> ZWUtilPath::FilePathToAssetPath(const std::string& path) {
    std::size_t at = path.find("Assets/");
    if (at == std::string::npos) at = path.find("Assets\\");
    if (at == std::string::npos) {
        Engine::Log::Error("此路径不是Asset路径：" + path);
        return std::nullopt;
    }
    return path.substr(at);
}

std::string ZWUtilPath::GetAbNameOfDir(const std::string& assetPath, const std::string& rootDir,
                                       int subDirLevel) {
    ZWUtils::Assert(Engine::Value(rootDir.starts_with("Assets")));
    ZWUtils::Assert(Engine::Value(rootDir.ends_with("/")));
    std::string rest = ReplaceAll(assetPath, rootDir, "");
    if (subDirLevel == 1 || rest.find('/') == std::string::npos) {
        std::string folder = fs::path(assetPath).parent_path().generic_string();
        return Lower(folder + BundleExt);
    }
    std::vector<std::string> names;
    while (true) {
        std::size_t slash = rest.find('/');
        if (slash == std::string::npos) break;
        std::string name = rest.substr(0, slash);
        names.push_back(name);
        rest = ReplaceAll(rest, name + "/", "");
        if (static_cast<int>(names.size()) >= subDirLevel - 1 || names.size() >= 5) break;
    }
    std::string joined;
    for (std::size_t i = 0; i < names.size(); ++i) joined += (i ? "_" : "") + names[i];
    return Lower(joined + BundleExt);
}

std::string ZWUtilPath::GetBundleNameByAssetPath(std::string assetPath) {
    ZWUtils::Assert(Engine::Value(assetPath), "不能传入空路径！");
    assetPath = Replace(assetPath, {'\\'}, '/');
    if (!assetPath.starts_with(kRootDir)) return Lower("assets" + BundleExt);
    if (assetPath.find("YarloV2/Art/") != std::string::npos) return GetAbNameOfDir(assetPath, kRootDir, 5);
    std::string rest = ReplaceAll(assetPath, kRootDir, "");
    std::string flat = Lower(Replace(rest, {'/', '.'}, '_') + BundleExt);
    bool inAtlas = rest.find("/ZWAtlas/") != std::string::npos;
    if (rest.ends_with(".mp3") || rest.ends_with(".ogg") || (rest.ends_with(".png") && !inAtlas))
        return "sync_res/" + flat;
    if (inAtlas) {
        std::string folder = rest.substr(0, rest.rfind('/'));
        return Lower(Replace(folder, {'\\', '/', '.'}, '_') + BundleExt);
    }
    return flat;
}

// ---- files

std::optional<Engine::Bytes> ZWUtilFile::WWWReadBytes(const std::string& fullLocalPath, bool logError) {
    Engine::HttpResponse r = Engine::HttpClient::Fetch({.url = fullLocalPath});
    if (r.IsSuccess()) return Engine::Bytes(r.body.begin(), r.body.end());
    std::string line = "WWW读取错误，传入路径：" + fullLocalPath + "，错误消息：" + r.Describe();
    if (logError)
        Engine::Log::Error(line);
    else
        Engine::Log::Plain(line);
    return std::nullopt;
}

std::optional<std::string> ZWUtilFile::WWWReadText(const std::string& fullLocalPath, bool logError) {
    auto bytes = WWWReadBytes(fullLocalPath, logError);
    if (!bytes) return std::nullopt;
    return Engine::TextEncoding::UTF8()->GetString(*bytes);
}

void ZWUtilFile::WWWReadAsyn(const std::string& fullLocalPath, bool disableCache,
                             Engine::Callback<void(std::string)> callBack) {
    ZWUtilCoroutine::inst()->StartSequence(ReadAsyn(fullLocalPath, disableCache, std::move(callBack)));
}

Engine::Sequence ZWUtilFile::ReadAsyn(std::string fullLocalPath, bool disableCache,
                                      Engine::Callback<void(std::string)> callBack) {
    Engine::Log::Plain("Config Path: " + fullLocalPath);
    if (disableCache) Engine::Handheld::Current().ClearCookies(fullLocalPath);
    auto transfer = Engine::HttpClient::Main().Send({.url = fullLocalPath});
    co_await Engine::UntilDone<Engine::HttpTransfer>(transfer);
    const Engine::HttpResponse& r = transfer->Response();
    if (r.IsSuccess()) {
        callBack(r.body);
        co_return;
    }
    Engine::Log::Error("WWW读取错误，1秒后重试, 传入路径：" + fullLocalPath + "，错误消息：" + r.Describe());
    co_await Engine::Seconds(1);
    ZWUtilCoroutine::inst()->StartSequence(ReadAsyn(fullLocalPath, disableCache, callBack));
}

std::optional<Engine::Bytes> ZWUtilFile::IOReadBytes(const std::string& fullLocalPath) {
    std::error_code ec;
    if (!fs::is_regular_file(fullLocalPath, ec)) return std::nullopt;
    std::ifstream in(fullLocalPath, std::ios::binary);
    Engine::Bytes bytes;
    if (in) bytes.assign(std::istreambuf_iterator<char>(in), {});
    if (!in && !in.eof()) {
        std::string why = std::strerror(errno);
        Engine::Log::Error("读取文件失败，路径：" + fullLocalPath + "，错误信息：" + why);
        throw Engine::IoError("ReadFile Failed: " + why);
    }
    return bytes;
}

std::optional<std::string> ZWUtilFile::IOReadUTF8(const std::string& fullLocalPath) {
    auto bytes = IOReadBytes(fullLocalPath);
    if (!bytes) return std::nullopt;
    return Engine::TextEncoding::UTF8()->GetString(*bytes);
}

bool ZWUtilFile::IOWriteBytes(const std::string& fullLocalPath, const Engine::Bytes& bytes) {
    std::error_code ec;
    fs::path path(fullLocalPath);
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out)
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (out) out.close();
    if (!out) {
        Engine::Log::Error("WriteFile failed: " + fullLocalPath + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

bool ZWUtilFile::IOWriteUTF8(const std::string& fullLocalPath, const std::string& text) {
    return IOWriteBytes(fullLocalPath, Engine::Bytes(text.begin(), text.end()));
}

namespace {
Engine::Bytes ReadOrThrow(const std::string& path) {
    auto bytes = ZWUtilFile::IOReadBytes(path);
    if (!bytes) throw Engine::IoError("Could not find file '" + path + "'.");
    return *bytes;
}
void WriteOrThrow(const std::string& path, const Engine::Bytes& bytes) {
    if (!ZWUtilFile::IOWriteBytes(path, bytes)) throw Engine::IoError("cannot write " + path);
}
} // namespace

void ZWUtilFile::FileMove(const std::string& sourceFile, const std::string& destFile) {
    std::error_code ec;
    if (fs::equivalent(sourceFile, destFile, ec)) return;
    Engine::Bytes bytes = ReadOrThrow(sourceFile);
    fs::remove(destFile, ec);
    WriteOrThrow(destFile, bytes);
    fs::remove(sourceFile);
}

void ZWUtilFile::FileReplace(const std::string& sourceFile, const std::string& destFile,
                             const std::string& oldDestFileBackup) {
    Engine::Bytes bytes = ReadOrThrow(sourceFile);
    WriteOrThrow(oldDestFileBackup, ReadOrThrow(destFile));
    WriteOrThrow(destFile, bytes);
    fs::remove(sourceFile);
}

void ZWUtilFile::ResetDir(const std::string& dirPath) {
    fs::remove_all(dirPath);
    fs::create_directories(dirPath);
}
void ZWUtilFile::CreateDir(const std::string& dirPath) {
    fs::create_directories(dirPath);
}
void ZWUtilFile::DeleteDir(const std::string& dirPath) {
    fs::remove_all(dirPath);
}

void ZWUtilFile::CopyDir(const std::string& srcPath, const std::string& dstPath, bool isOverride,
                         const std::string& suffix) {
    if (srcPath.ends_with(".svn")) return;
    fs::create_directories(dstPath);
    for (const auto& entry : fs::directory_iterator(srcPath)) {
        if (!entry.is_regular_file()) continue;
        fs::path target = fs::path(dstPath) / entry.path().filename();
        if ((isOverride || !fs::exists(target)) &&
            (suffix.empty() || target.filename().string().ends_with(suffix)))
            fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
    }
    for (const auto& entry : fs::directory_iterator(srcPath))
        if (entry.is_directory())
            CopyDir(entry.path().generic_string(), (fs::path(dstPath) / entry.path().filename()).string(),
                    isOverride, suffix);
}

void ZWUtilFile::MoveDir(const std::string& srcPath, const std::string& dstPath, MoveDirType moveType) {
    if (srcPath.ends_with(".svn")) return;
    fs::create_directories(dstPath);
    for (const auto& entry : fs::directory_iterator(srcPath)) {
        if (!entry.is_regular_file()) continue;
        fs::path target = fs::path(dstPath) / entry.path().filename();
        if (fs::exists(target)) {
            switch (moveType) {
            case MoveDirType::OverrideSame:
                fs::remove(target);
                break;
            case MoveDirType::SkipSame:
                continue;
            case MoveDirType::AssertNoSame:
                throw Engine::StateError("assert false, same file existed: " + target.string() +
                                         ", srcPath: " + srcPath);
            default:
                throw Engine::ArgumentError("no moveType: " + std::to_string(static_cast<int>(moveType)));
            }
        }
        fs::rename(entry.path(), target);
    }
    for (const auto& entry : fs::directory_iterator(srcPath))
        if (entry.is_directory())
            MoveDir(entry.path().generic_string(), (fs::path(dstPath) / entry.path().filename()).string(),
                    moveType);
    fs::remove_all(srcPath);
}

std::int64_t ZWUtilFile::GetDirBytes(const std::string& dirPath) {
    std::int64_t total = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dirPath))
        if (entry.is_regular_file()) total += static_cast<std::int64_t>(entry.file_size());
    return total;
}

float ZWUtilFile::GetDirSize(const std::string& dirPath) {
    if (!fs::is_directory(dirPath)) return 0;
    return static_cast<float>(static_cast<double>(GetDirBytes(dirPath)) / 1024 / 1024);
}

std::optional<Engine::Bytes> ZWUtilFile::FilterBOM(const std::optional<Engine::Bytes>& bytes) {
    if (!bytes) return std::nullopt;
    const auto& b = *bytes;
    if (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return Engine::Bytes(b.begin() + 3, b.end());
    return b;
}

std::string ZWUtilFile::FilterBOM(const std::string& text) {
    return text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
}

bool ZWUtilFile::ProcessAllFiles(const std::string& dirPath, CallBackProcessFile callbackProcess,
                                 bool isAsset) {
    if (!fs::is_directory(dirPath)) {
        Engine::Log::Error("没有找到此目录：" + dirPath);
        return false;
    }
    for (const auto& entry : fs::directory_iterator(dirPath)) {
        if (!entry.is_regular_file()) continue;
        std::string path = entry.path().string();
        if (isAsset) {
            if (path.ends_with(".meta") || entry.path().filename().string().starts_with(".")) continue;
            if (!callbackProcess(ZWUtilPath::FilePathToAssetPath(path).value_or(""))) return false;
        } else if (!callbackProcess(path)) {
            return false;
        }
    }
    for (const auto& entry : fs::directory_iterator(dirPath)) {
        std::string path = entry.path().string();
        if (entry.is_directory() && !path.ends_with(".svn") && !path.ends_with(".vscode"))
            if (!ProcessAllFiles(path, callbackProcess, isAsset)) return false;
    }
    return true;
}

std::optional<std::string> ZWUtilFile::GetMD5HashFromFileIO(const std::string& filePath) {
    try {
        std::error_code ec;
        if (!fs::is_regular_file(filePath, ec)) return std::nullopt;
        std::ifstream in(filePath, std::ios::binary);
        if (!in) throw Engine::IoError(std::strerror(errno));
        Engine::Md5Hasher hasher;
        std::vector<char> block(65536);
        while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0)
            hasher.Update(std::span(reinterpret_cast<const std::uint8_t*>(block.data()),
                                    static_cast<std::size_t>(in.gcount())));
        return Engine::ToHex(hasher.Finish());
    } catch (const std::exception& e) {
        throw Engine::IoError(std::string("get md5 failed: ") + e.what());
    }
}

std::optional<std::string> ZWUtilFile::GetMD5HashFromBytes(const std::optional<Engine::Bytes>& bytes) {
    if (!bytes) return std::nullopt;
    return Engine::Md5Hex(*bytes);
}

// ---- INI

namespace {
template <class OnLine>
void WalkIni(const std::string& content, OnLine onLine) {
    std::size_t start = 0;
    while (start <= content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        std::string line = Trim(std::string_view(content).substr(start, end - start));
        start = end + 1;
        if (line.empty()) continue;
        std::size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        if (line.empty()) continue;
        onLine(line);
    }
}
} // namespace

std::map<std::string, std::map<std::string, std::string>>
ZWUtilIni::ReadWholeIni(const std::string& content) {
    std::map<std::string, std::map<std::string, std::string>> sections;
    std::map<std::string, std::string>* current = nullptr;
    WalkIni(content, [&](const std::string& line) {
        if (line.starts_with("[") && line.ends_with("]") && line.size() >= 2) {
            std::string name = line.substr(1, line.size() - 2);
            current = &(sections[name] = {});
            return;
        }
        std::size_t eq = line.find('=');
        if (eq == std::string::npos) return;
        if (!current)
            throw Engine::FormatError("INI text: the key line '" + Trim(line.substr(0, eq)) +
                                      "' comes before any section");
        (*current)[Trim(line.substr(0, eq))] = Trim(line.substr(eq + 1));
    });
    return sections;
}

std::map<std::string, std::string> ZWUtilIni::ReadWholeIniWithNoSection(const std::string& content) {
    std::map<std::string, std::string> values;
    WalkIni(content, [&](const std::string& line) {
        std::size_t eq = line.find('=');
        if (eq != std::string::npos) values[Trim(line.substr(0, eq))] = Trim(line.substr(eq + 1));
    });
    return values;
}

void ZWUtilStream::CopyStream(const Engine::Ref<Engine::Stream>& input,
                              const Engine::Ref<Engine::Stream>& output) {
    if (!input || !output) throw Engine::ArgumentNullError("a stream is none");
    for (;;) {
        Engine::Bytes block = input->Read(4096);
        if (block.empty()) break;
        output->Write(block);
    }
    output->Flush();
}
