/*
 * Resolves the path, makes the folders and opens the file in the constructor, then appends lines
 * until Save closes the stream. Whether the stream is open decides what the other methods do:
 * Write refuses a closed one, and GetSize turns to the file system.
 */
#include "core/log/debug_log_save_file.h"

#include "core/log/debug_helper.h"
#include "core/log/debug_manager.h"
#include "engine/base/error.h"
#include "engine/platform/folders.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace Util::DebugTools {

namespace {

// Tells the debug window only; nothing goes to the engine's log.
void Note(const std::string& text) {
    if (DebugHelper::ShowWindow()) DebugManager::AddData(DebugTypeEnum::Base, text);
}

void MakeFolder(const fs::path& folder) {
    std::error_code error;
    // Makes missing parent folders too, and a folder that already exists is no error.
    fs::create_directories(folder, error);
    if (error) throw Engine::IoError("cannot create the folder " + folder.string() + ": " + error.message());
}

} // namespace

DebugLogSaveFile::DebugLogSaveFile(int index, std::string foldName)
    : m_index(index)
    , m_foldName(std::move(foldName)) {
    if (s_foldPath.empty()) s_foldPath = (Engine::Folders::Persistent() / "log").string();
    const fs::path folder(s_foldPath);
    const fs::path path = folder / m_foldName / ("Debug_log" + std::to_string(m_index) + ".txt");
    m_path = path.string();
    Note("log file path is = " + m_path);
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        Note("Directory.Exists(p) =" + s_foldPath);
        MakeFolder(folder);
    }
    // A failed check also reads as false, so it leads to MakeFolder, which throws if the folder
    // cannot be made.
    if (!fs::is_directory(path.parent_path(), error)) MakeFolder(path.parent_path());
    // Binary mode writes each line end as the single byte '\n' on every platform.
    m_w.open(path, std::ios::binary | std::ios::trunc);
    if (!m_w) throw Engine::IoError("cannot open the log file " + m_path);
}

DebugLogSaveFile::~DebugLogSaveFile() = default;

void DebugLogSaveFile::Write(std::string_view line) {
    if (!m_w.is_open()) throw Engine::StateError("the log file " + m_path + " is closed");
    m_w.write(line.data(), static_cast<std::streamsize>(line.size()));
    m_w.put('\n');
    // The stream buffers, so a disk error may surface only at a later line. Its failed state stays
    // set, and later writes throw as well.
    if (!m_w) throw Engine::IoError("cannot write the log file " + m_path);
}

void DebugLogSaveFile::Save() {
    // A second Save does nothing.
    if (m_w.is_open()) m_w.close();
}

std::int64_t DebugLogSaveFile::GetSize() {
    if (m_w.is_open()) {
        // Pushes buffered lines out, so the file on disk matches the length returned.
        m_w.flush();
        return static_cast<std::int64_t>(m_w.tellp());
    }
    std::error_code error;
    auto size = fs::file_size(m_path, error);
    return error ? 0 : static_cast<std::int64_t>(size);
}

} // namespace Util::DebugTools
