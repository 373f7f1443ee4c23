/*
 * Packs and unpacks data in two families. Archives on disk go through the engine's zip writer and
 * extraction routine, with the arguments checked or the callbacks adapted here first. In-memory
 * codecs for zlib, gzip and bzip2 meet in one runner that can wipe its input; tar has its own pack
 * and unpack calls and wipes separately. Each text overload wraps the byte overload of the same
 * name in Base64, so a change to a byte codec also changes its text form.
 */
#include "core/archive/sharp_zip_helper.h"

#include "engine/base/base64.h"
#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/base/format.h"
#include "engine/io/compression.h"
#include "engine/io/extract_archive.h"
#include "engine/io/zip_archive.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Borrows the bytes without copying, so the result holds only while the buffer lives and is not
// resized.
std::string_view View(const Engine::Bytes& b) {
    return {reinterpret_cast<const char*>(b.data()), b.size()};
}

Engine::Bytes ToBytes(std::string_view s) {
    return {s.begin(), s.end()};
}

void Clear(Engine::Bytes& data, bool isClearData) {
    if (isClearData) std::fill(data.begin(), data.end(), 0);
}

// Shared path of the zlib, gzip and bzip2 methods. The level matters only when compressing; -1 is
// passed on when the caller names none.
Engine::Bytes Run(Engine::Codec codec, bool compress, Engine::Bytes& data, bool isClearData, int level = -1) {
    // A destructor does the wiping so that it happens on a throw as well as on a return. The
    // result is built before the destructor runs, so the codec still reads the intact input.
    struct ClearAtEnd {
        Engine::Bytes& data;
        bool on;
        ~ClearAtEnd() { Clear(data, on); }
    } clear{data, isClearData};
    return compress ? ToBytes(Engine::Compress(codec, View(data), level))
                    : ToBytes(Engine::Decompress(codec, View(data)));
}

// Asks the codec to wipe its input, which is a temporary copy of the text, and wipes the packed
// bytes once they are encoded. The caller's text and the returned string are left as they are.
std::string TextForm(const std::string& text, Engine::Bytes (*codec)(Engine::Bytes, bool)) {
    Engine::Bytes out = codec(ToBytes(text), true);
    std::string encoded = Engine::Base64Encode(out);
    std::fill(out.begin(), out.end(), 0);
    return encoded;
}

// Reverses TextForm: Base64 is decoded first, so text that is not Base64 fails before the codec is
// called.
std::string TextFormBack(const std::string& text, Engine::Bytes (*codec)(Engine::Bytes, bool)) {
    Engine::Bytes out = codec(Engine::Base64Decode(text), true);
    // The copy must be taken before the next line zeroes the buffer.
    std::string decoded(out.begin(), out.end());
    std::fill(out.begin(), out.end(), 0);
    return decoded;
}

// Turns the empty result of the gzip methods into an exception, which gives their lambdas the
// plain Bytes return type that TextForm and TextFormBack expect.
Engine::Bytes Must(std::optional<Engine::Bytes> bytes) {
    if (!bytes) throw Engine::ArgumentError("the data is no gzip stream");
    return std::move(*bytes);
}

} // namespace

void SharpZipHelper::DecompressDirectory(const std::string& inputFile, const std::string& outputDirectory,
                                         ProcessOne onProcessOne, FileFailure onFileFailure) {
    // An empty stop token can never request a stop, so the returned flag carries no news and is
    // dropped.
    DecompressDirectory(inputFile, outputDirectory, std::move(onProcessOne), std::move(onFileFailure), {});
}

bool SharpZipHelper::DecompressDirectory(const std::string& inputFile, const std::string& outputDirectory,
                                         ProcessOne onProcessOne, FileFailure onFileFailure,
                                         std::stop_token stop) {
    Engine::ExtractOptions options;
    options.stop = stop;
    // Folder entries are reported too, with false. The lambdas capture the parameters by
    // reference, which works because the extraction finishes before this method returns.
    options.onEntry = [&](const Engine::ExtractedEntry& e) { onProcessOne(!e.entry.isFolder); };
    // Set only when the caller gave a handler, so that an empty callback is never asked for a
    // path.
    if (onFileFailure)
        options.onWriteFailure = [&](const fs::path& target,
                                     const Engine::IoError& error) -> std::optional<fs::path> {
            std::string other = onFileFailure(target.string(), error.Message());
            // An empty answer means no substitute path and becomes nullopt; other text is taken as
            // the new target.
            if (other.empty()) return std::nullopt;
            return fs::path(other);
        };
    return Engine::ExtractArchive(inputFile, outputDirectory, options).completed;
}

void SharpZipHelper::CompressDirectory(const std::string& inputDirectory, const std::string& outputFile) {
    const fs::path root = inputDirectory;
    Engine::ZipWriter zip(outputFile);
    std::vector<fs::path> entries;
    for (const auto& e : fs::recursive_directory_iterator(root)) entries.push_back(e.path());
    // Directory iteration has no specified order; sorting makes the entry order depend on the
    // paths alone.
    std::sort(entries.begin(), entries.end());
    for (const auto& path : entries) {
        // With root "in", the file "in/a/b.txt" is stored as "a/b.txt", with forward slashes on
        // every platform.
        const std::string name = path.lexically_relative(root).generic_string();
        if (fs::is_directory(path)) {
            // Only an empty folder needs its own entry, marked by the trailing slash; the others
            // are implied by the names of the files below them.
            if (fs::is_empty(path)) zip.AddFolder(name + "/");
        } else if (fs::is_regular_file(path)) {
            zip.AddFile(name, path);
        }
    }
    zip.Close();
}

void SharpZipHelper::ZipCompress(const std::vector<std::string>& sourceFileLists, const std::string& descFile,
                                 int compression) {
    if (compression < 0 || compression > 9) throw Engine::ArgumentError("错误的压缩级别");
    // Made absolute first because a bare "out.zip" has an empty parent path, which would fail the
    // folder check; this way it resolves to the current directory.
    const fs::path folder = fs::absolute(descFile).parent_path();
    if (!fs::is_directory(folder)) throw Engine::ArgumentError("保存目录不存在");
    for (const auto& file : sourceFileLists)
        if (!fs::is_regular_file(file)) throw Engine::ArgumentError(Engine::Format("文件{0} 不存在！", file));
    // Opened only after every check has passed, so a bad argument leaves an existing archive
    // untouched.
    Engine::ZipWriter zip(descFile, compression);
    for (const auto& file : sourceFileLists)
        zip.AddBytes(fs::path(file).filename().string(), Engine::ReadFile(file));
    zip.Close();
}

void SharpZipHelper::ZipDeCompress(const std::string& sourceFile, const std::string& path) {
    if (!fs::is_regular_file(sourceFile)) throw Engine::ArgumentError("要解压的文件不存在。");
    if (!fs::is_directory(path)) throw Engine::ArgumentError("要解压到的目录不存在！");
    Engine::ExtractOptions options;
    // Together with the skip below, this keeps the folder structure as it is: "sub/a.txt" can be
    // written only if "sub" already exists under the target.
    options.createFolders = false;
    options.skip = [](const Engine::ZipEntry& e) { return e.isFolder; };
    Engine::ExtractArchive(sourceFile, path, options);
}

Engine::Bytes SharpZipHelper::ZipCompress(Engine::Bytes data, bool isClearData) {
    return Run(Engine::Codec::Zlib, true, data, isClearData, 9);
}

Engine::Bytes SharpZipHelper::ZipDeCompress(Engine::Bytes data, bool isClearData) {
    return Run(Engine::Codec::Zlib, false, data, isClearData);
}

std::optional<Engine::Bytes> SharpZipHelper::GZipCompress(Engine::Bytes data, bool isClearData) {
    try {
        return Run(Engine::Codec::Gzip, true, data, isClearData);
    } catch (const Engine::IoError&) {
        return std::nullopt;
    }
}

std::optional<Engine::Bytes> SharpZipHelper::GZipDeCompress(Engine::Bytes data, bool isClearData) {
    try {
        return Run(Engine::Codec::Gzip, false, data, isClearData);
    } catch (const Engine::IoError&) {
        return std::nullopt;
    }
}

Engine::Bytes SharpZipHelper::BZipCompress(Engine::Bytes data, bool isClearData) {
    return Run(Engine::Codec::Bzip2, true, data, isClearData);
}

Engine::Bytes SharpZipHelper::BZipDeCompress(Engine::Bytes data, bool isClearData) {
    return Run(Engine::Codec::Bzip2, false, data, isClearData);
}

Engine::Bytes SharpZipHelper::TarCompress(Engine::Bytes data, bool isClearData) {
    Engine::Bytes out = ToBytes(Engine::TarPack(View(data)));
    Clear(data, isClearData);
    return out;
}

Engine::Bytes SharpZipHelper::TarDeCompress(Engine::Bytes data, bool isClearData) {
    Engine::Bytes out;
    try {
        out = ToBytes(Engine::TarUnpack(View(data)));
    } catch (...) {
        // Tar does not pass through Run, so the wipe is repeated here for the failure path before
        // the exception goes on.
        Clear(data, isClearData);
        throw;
    }
    Clear(data, isClearData);
    return out;
}

std::string SharpZipHelper::ZipCompress(const std::string& text) {
    return TextForm(text, [](Engine::Bytes d, bool c) { return ZipCompress(std::move(d), c); });
}
std::string SharpZipHelper::ZipDeCompress(const std::string& text) {
    return TextFormBack(text, [](Engine::Bytes d, bool c) { return ZipDeCompress(std::move(d), c); });
}
std::string SharpZipHelper::GZipCompress(const std::string& text) {
    // The byte form reports failure as an empty optional, so Must raises ArgumentError here, where
    // the zlib and bzip2 text forms let the codec's own exception through.
    return TextForm(text, [](Engine::Bytes d, bool c) { return Must(GZipCompress(std::move(d), c)); });
}
std::string SharpZipHelper::GZipDeCompress(const std::string& text) {
    return TextFormBack(text, [](Engine::Bytes d, bool c) { return Must(GZipDeCompress(std::move(d), c)); });
}
std::string SharpZipHelper::BZipCompress(const std::string& text) {
    return TextForm(text, [](Engine::Bytes d, bool c) { return BZipCompress(std::move(d), c); });
}
std::string SharpZipHelper::BZipDeCompress(const std::string& text) {
    return TextFormBack(text, [](Engine::Bytes d, bool c) { return BZipDeCompress(std::move(d), c); });
}
std::string SharpZipHelper::TarCompress(const std::string& text) {
    return TextForm(text, [](Engine::Bytes d, bool c) { return TarCompress(std::move(d), c); });
}
std::string SharpZipHelper::TarDeCompress(const std::string& text) {
    return TextFormBack(text, [](Engine::Bytes d, bool c) { return TarDeCompress(std::move(d), c); });
}
