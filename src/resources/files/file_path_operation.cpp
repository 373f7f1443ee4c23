#include "resources/files/file_path_operation.h"

#include "core/log/debug_helper.h"
#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/base/log.h"
#include "engine/base/text.h"
#include "engine/platform/folders.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using Util::DebugTools::DebugHelper;
using Util::DebugTools::DebugTypeEnum;

namespace {

bool EndsWith(const std::string& s, std::string_view e) {
    return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

bool IsVideoName(const std::string& name) {
    return EndsWith(name, ".mp4") || EndsWith(name, ".webm");
}

bool Contains(const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

bool IsFolder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(p, ec));
}

void MakeWritable(const fs::path& p) {
    std::error_code ec;
    fs::permissions(p, fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow, ec);
}

/// Deletes a tree without following links; counts files through onFile. Throws on failure.
void DeleteTree(const fs::path& root, const std::function<void()>& onFile) {
    if (!IsFolder(root)) return;
    MakeWritable(root);
    for (auto& e : fs::directory_iterator(root)) {
        if (IsFolder(e.path())) {
            DeleteTree(e.path(), onFile);
        } else {
            if (onFile) onFile();
            fs::remove(e.path());
        }
    }
    fs::remove(root);
}

std::optional<Engine::Bytes> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    const std::streamoff size = in.tellg();
    if (size < 0) return std::nullopt;
    Engine::Bytes out(static_cast<std::size_t>(size));
    in.seekg(0);
    if (size > 0 && !in.read(reinterpret_cast<char*>(out.data()), size)) return std::nullopt;
    return out;
}

} // namespace

std::string FilePathOperation::SameSymbol(const std::string& str) {
    std::string out = str;
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

void FilePathOperation::CreatePath(const std::string& path) {
    if (path.empty() || IsFolder(path)) return;
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec && !IsFolder(path))
        throw Engine::IoError("cannot create the folder '" + path + "': " + ec.message());
}

bool FilePathOperation::FileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool FilePathOperation::MovePath(const std::string& path, const std::string& newPath) {
    // The source is tested first: a missing source must not cost the target its content.
    if (!IsFolder(path)) return false;
    ClearFolder(newPath);
    std::error_code ec;
    fs::create_directories(fs::path(newPath).parent_path(), ec);
    fs::rename(path, newPath, ec);
    if (ec) throw Engine::IoError("cannot move '" + path + "' to '" + newPath + "': " + ec.message());
    return true;
}

void FilePathOperation::ClearFolder(const std::string& path, const std::vector<std::string>& ignoreFile,
                                    const std::vector<std::string>& skipFileTypeList) {
    if (!IsFolder(path) || Contains(ignoreFile, path)) return;
    try {
        MakeWritable(path);
        for (auto& e : fs::directory_iterator(path)) {
            if (IsFolder(e.path())) {
                ClearFolder(e.path().string());
            } else if (!Contains(skipFileTypeList, e.path().extension().string())) {
                fs::remove(e.path());
            }
        }
        fs::remove(path);
    } catch (const std::exception& e) {
        Engine::Log::Plain(std::string("ClearFolder: ") + e.what());
    }
}

void FilePathOperation::RemoveFolderFiles(const std::string& path) {
    if (!IsFolder(path)) return;
    for (auto& e : fs::directory_iterator(path))
        if (!IsFolder(e.path())) fs::remove(e.path());
}

void FilePathOperation::CopyFold(const std::string& path, const std::string& newPath,
                                 const std::vector<std::string>& skipFileTypeList, bool bCut,
                                 bool bOverWrite) {
    if (!IsFolder(path)) {
        Engine::Log::Plain("没有找到 path = " + path);
        return;
    }
    std::vector<fs::path> files, folders;
    for (auto& e : fs::directory_iterator(path)) (IsFolder(e.path()) ? folders : files).push_back(e.path());
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    CreatePath(newPath);
    for (auto& f : files) {
        if (Contains(skipFileTypeList, f.extension().string())) continue;
        fs::path target = fs::path(newPath) / f.filename();
        std::error_code ec;
        if (fs::exists(fs::symlink_status(target, ec))) {
            if (!bOverWrite) continue;
            fs::remove(target);
        }
        if (bCut)
            fs::rename(f, target);
        else
            fs::copy_file(f, target, fs::copy_options::overwrite_existing);
    }
    // The target of a subfolder is its path below newPath: only the leading part changes.
    for (auto& d : folders)
        CopyFold(d.string(), (fs::path(newPath) / d.filename()).string(), skipFileTypeList, bCut, bOverWrite);
    if (bCut) {
        std::error_code ec;
        fs::remove(path, ec);
        if (ec) throw Engine::IoError("cannot remove '" + path + "': " + ec.message());
    }
}

bool FilePathOperation::CreateBackup(const std::string& path, const std::string& des) {
    if (!FileExists(path)) {
        Engine::Log::Plain("not have File at Path = " + path);
        return false;
    }
    std::error_code ec;
    fs::remove(des, ec);
    CreatePath(fs::path(des).parent_path().string());
    fs::copy_file(path, des, fs::copy_options::overwrite_existing);
    return true;
}

bool FilePathOperation::CutBackup(const std::string& path, const std::string& des) {
    if (!FileExists(path)) {
        Engine::Log::Plain("not have File at Path = " + path);
        return false;
    }
    std::error_code ec;
    fs::remove(des, ec);
    CreatePath(fs::path(des).parent_path().string());
    fs::rename(path, des);
    return true;
}

std::string FilePathOperation::getMD5(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!FileExists(path) || !in) {
        Engine::Log::Plain("不存在路径" + path);
        return {};
    }
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
    char block[16384];
    while (in.read(block, sizeof block) || in.gcount() > 0)
        EVP_DigestUpdate(ctx, block, static_cast<std::size_t>(in.gcount()));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_DigestFinal_ex(ctx, digest, &len);
    EVP_MD_CTX_free(ctx);
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned i = 0; i < len; ++i) {
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 15]);
    }
    return out;
}

std::vector<std::string> FilePathOperation::RepPath(const std::vector<std::string>& pathList,
                                                    const std::string& r) {
    const std::string cut = SameSymbol(r);
    std::vector<std::string> out;
    for (auto p : pathList) {
        if (!cut.empty())
            for (std::size_t at; (at = p.find(cut)) != std::string::npos;) p.erase(at, cut.size());
        out.push_back(std::move(p));
    }
    return out;
}

std::vector<std::string> FilePathOperation::GetPathAllFilePath(const std::string& path) {
    std::vector<fs::path> level{path}, all{path};
    while (!level.empty()) {
        std::vector<fs::path> next;
        for (auto& d : level) {
            if (!IsFolder(d)) continue;
            std::vector<fs::path> subs;
            for (auto& e : fs::directory_iterator(d))
                if (IsFolder(e.path())) subs.push_back(e.path());
            std::sort(subs.begin(), subs.end());
            next.insert(next.end(), subs.begin(), subs.end());
        }
        all.insert(all.end(), next.begin(), next.end());
        level = std::move(next);
    }
    std::vector<std::string> out;
    for (auto& d : all) {
        if (!IsFolder(d)) continue;
        std::vector<std::string> files;
        for (auto& e : fs::directory_iterator(d))
            if (!IsFolder(e.path())) files.push_back(e.path().string());
        std::sort(files.begin(), files.end());
        out.insert(out.end(), files.begin(), files.end());
    }
    return out;
}

std::vector<std::string> FilePathOperation::RemoveFilePathBySuffix(const std::vector<std::string>& data,
                                                                   const std::vector<std::string>& suffixs) {
    std::vector<std::string> out;
    for (auto& p : data)
        if (std::none_of(suffixs.begin(), suffixs.end(),
                         [&](const std::string& s) { return EndsWith(p, s); }))
            out.push_back(p);
    return out;
}

std::vector<std::string> FilePathOperation::GetFilePathBySuffix(const std::vector<std::string>& data,
                                                                const std::vector<std::string>& suffixs) {
    std::vector<std::string> out;
    for (auto& s : suffixs)
        for (auto& p : data)
            if (EndsWith(p, s)) out.push_back(p);
    return out;
}

bool FilePathOperation::CheckIsVideo(const std::string& bundleName, std::uint64_t& offset) {
    if (IsVideoName(bundleName)) {
        offset = GetEncryptOffset(bundleName);
        return true;
    }
    offset = 0;
    return false;
}

std::uint64_t FilePathOperation::GetEncryptOffset(const std::string& bundleName) {
    return 2 * Engine::Utf16Length(bundleName);
}

void FilePathOperation::InverterBytes(char* data, std::size_t n) {
    const std::size_t k =
        std::min<std::size_t>(BIT_COUNT < 0 ? 0 : static_cast<std::size_t>(BIT_COUNT), n / 2);
    for (std::size_t i = 0; i < k; ++i) data[i] = static_cast<char>(data[i] ^ data[n - 1 - i]);
}

Engine::Bytes& FilePathOperation::InverterBytes(Engine::Bytes& data) {
    InverterBytes(reinterpret_cast<char*>(data.data()), data.size());
    return data;
}

void FilePathOperation::EncryptAssetBundle(const std::string& fileName, const std::string& bundleName) {
    if (!ENCRYPT_ASSET_BUNDLE) return;
    if (IsVideoName(fileName)) {
        OffsettAssetBundle(fileName, bundleName);
        return;
    }
    std::string bytes = Engine::ReadFile(fileName);
    InverterBytes(bytes.data(), bytes.size());
    Engine::WriteFileAtomically(fileName, bytes);
}

void FilePathOperation::EncryptAssetBundleList(const std::vector<std::string>& names,
                                               const std::string& outPath) {
    for (auto& n : names) EncryptAssetBundle((fs::path(outPath) / n).string(), n);
}

void FilePathOperation::OffsettAssetBundle(const std::string& fileName, const std::string& salt) {
    std::u16string units = Engine::ToUtf16(salt);
    std::string prefix;
    for (char16_t u : units) {
        prefix.push_back(static_cast<char>(u & 0xff));
        prefix.push_back(static_cast<char>(u >> 8));
    }
    Engine::WriteFileAtomically(fileName, prefix + Engine::ReadFile(fileName));
}

void FilePathOperation::OffsetAssetBundleList(const std::vector<std::string>& names,
                                              const std::string& outPath) {
    for (auto& n : names) OffsettAssetBundle((fs::path(outPath) / n).string(), n);
}

std::optional<Engine::Bytes> FilePathOperation::GetDecryptBytes(const std::string& path) {
    std::optional<Engine::Bytes> bytes = GetFileBytes(path);
    if (bytes && ENCRYPT_ASSET_BUNDLE && !IsVideoName(path)) InverterBytes(*bytes);
    return bytes;
}

std::optional<Engine::Bytes> FilePathOperation::GetFileBytes(const std::string& path) {
    return GetStreamingPathBytes(path);
}

std::optional<Engine::Bytes> FilePathOperation::GetStreamingPathBytes(const std::string& path) {
    std::string local = path;
    if (local.rfind("jar:file://", 0) == 0) {
        // A package address: what follows "!/assets/" lies in the app's streaming folder.
        const auto at = local.find("!/assets/");
        if (at == std::string::npos || !Engine::Folders::IsSetUp()) return std::nullopt;
        local = (Engine::Folders::Streaming() / local.substr(at + 9)).string();
    } else if (local.rfind("file://", 0) == 0) {
        local = local.substr(7);
    }
    return ReadBytes(local);
}

// ---- FileDeleteAsyn

void FileDeleteAsyn::DeleteFile_Thread(const std::string& sourPath, const std::string& cachePathRoot,
                                       Util::ThreadPool::ThreadPriority priority) {
    // An earlier delete of the same folder still running would otherwise leave sourPath (and its
    // stale content) in place: wait for it, then go on.
    if (auto it = _deleteThread.find(cachePathRoot); it != _deleteThread.end()) {
        it->second->Join();
        _deleteThread.erase(it);
    }
    if (!FilePathOperation::MovePath(sourPath, cachePathRoot)) return;
    const std::string root = cachePathRoot;
    auto worker = Util::ThreadPool::ThreadPoolManager::Instance()->NewThread([root](std::stop_token) {
        try {
            DeleteTree(root, nullptr);
        } catch (const std::exception& e) {
            DebugHelper::LogError(e.what(), DebugTypeEnum::Start);
        }
    });
    worker->Priority(priority);
    worker->Start();
    _deleteThread[cachePathRoot] = worker;
}

void FileDeleteAsyn::DeletePath(const std::string& filePath, Engine::Callback<void(float)> onProgress) {
    curIndex = 0;
    _filePath = filePath;
    _onProgress = std::move(onProgress);
    if (!IsFolder(filePath)) {
        _onProgress(1.f);
        return;
    }
    fileTotal = GetFilesCount(filePath);
    try {
        DeleteTree(filePath, [] {
            ++curIndex;
            _onProgress(fileTotal > 0 ? static_cast<float>(curIndex) / static_cast<float>(fileTotal) : 1.f);
        });
    } catch (const std::exception& e) {
        DebugHelper::LogError(std::string("删除文件异常：") + e.what());
    }
}

std::int32_t FileDeleteAsyn::GetFilesCount(const std::string& folder) {
    std::int32_t n = 0;
    if (!IsFolder(folder)) return 0;
    for (auto& e : fs::directory_iterator(folder))
        n += IsFolder(e.path()) ? GetFilesCount(e.path().string()) : 1;
    return n;
}

void FileDeleteAsyn::WaitAll() {
    for (auto& [path, t] : _deleteThread) t->Join();
    _deleteThread.clear();
}
