// SharpZipHelper: zip archives of folders and of listed files, their extraction, and codecs of
// bytes and Base64 text in zlib, gzip, bzip2 and tar form.
//
// Every extraction goes through the engine's one checked routine: entries that would leave the
// folder, or are links, are refused before anything is written, and each file is written beside
// its place and renamed into it once its CRC is right.
//
//     SharpZipHelper::DecompressDirectory("12.zip", updateFolder, [](bool isFile) { ... }, {});
//     std::string packed = SharpZipHelper::GZipCompress("text");    // Base64 of a gzip stream
//
// Static and stateless: any thread; callbacks run on the calling thread.
#pragma once
#include "engine/base/bytes.h"
#include "engine/base/callback.h"
#include "engine/reflect/annotations.h"

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

class SCRIPT() SharpZipHelper {
public:
    /// (entry was a file)
    using ProcessOne = Engine::Callback<void(bool)>;
    /// (target path, error text) -> another path to write the entry to, or "" to end with the error.
    using FileFailure = Engine::Callback<std::string(std::string, std::string)>;

    /// Extracts every entry, folders included, below outputDirectory (made when missing),
    /// replacing existing files. Throws IoError; a refused entry writes nothing at all.
    static void DecompressDirectory(const std::string& inputFile, const std::string& outputDirectory,
                                    ProcessOne onProcessOne, FileFailure onFileFailure);
    /// The same, stopping promptly when asked; false when stopped.
    NOSCRIPT static bool DecompressDirectory(const std::string& inputFile, const std::string& outputDirectory,
                                             ProcessOne onProcessOne, FileFailure onFileFailure,
                                             std::stop_token stop);
    /// Zips the tree below inputDirectory, files and empty folders, names relative to it.
    static void CompressDirectory(const std::string& inputDirectory, const std::string& outputFile);
    /// Zips the listed files flat (entry name = file name) at the given level. Throws
    /// ArgumentError "错误的压缩级别", "保存目录不存在" or "文件{0} 不存在！" before writing anything.
    static void ZipCompress(const std::vector<std::string>& sourceFileLists, const std::string& descFile,
                            int compression);
    /// Extracts a zip flat into an existing folder: an entry below a missing folder fails.
    /// Throws ArgumentError "要解压的文件不存在。" or "要解压到的目录不存在！".
    static void ZipDeCompress(const std::string& sourceFile, const std::string& path);

    /// Codecs of bytes; isClearData zeroes data afterwards. zlib is level 9; a cut stream is an
    /// IoError. The gzip forms give none on a damaged stream.
    static Engine::Bytes ZipCompress(Engine::Bytes data, bool isClearData);
    static Engine::Bytes ZipDeCompress(Engine::Bytes data, bool isClearData);
    static std::optional<Engine::Bytes> GZipCompress(Engine::Bytes data, bool isClearData);
    static std::optional<Engine::Bytes> GZipDeCompress(Engine::Bytes data, bool isClearData);
    static Engine::Bytes BZipCompress(Engine::Bytes data, bool isClearData);
    static Engine::Bytes BZipDeCompress(Engine::Bytes data, bool isClearData);
    /// A tar stream of one entry named "data"; TarDeCompress gives the first file entry.
    static Engine::Bytes TarCompress(Engine::Bytes data, bool isClearData);
    static Engine::Bytes TarDeCompress(Engine::Bytes data, bool isClearData);

    /// Text forms: Base64 of the codec's output over the UTF-8 text, and back. ArgumentError
    /// when the codec gives none; FormatError for text that is not Base64.
    static std::string ZipCompress(const std::string& text);
    static std::string ZipDeCompress(const std::string& text);
    static std::string GZipCompress(const std::string& text);
    static std::string GZipDeCompress(const std::string& text);
    static std::string BZipCompress(const std::string& text);
    static std::string BZipDeCompress(const std::string& text);
    static std::string TarCompress(const std::string& text);
    static std::string TarDeCompress(const std::string& text);
};
