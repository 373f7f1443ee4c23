// DebugLogSaveFile: a plain text file of log lines that its owner feeds.
//
// The file is "<persistent folder>/log/<foldName>/Debug_log<index>.txt"; making one replaces an
// earlier file of that name and keeps it open until Save. There is no size limit and no
// rotation: the owner reads GetSize and starts another index when it wants to. Nothing in the
// framework makes one; the debug tools may. Main thread only.
//
//     auto file = MakeRef<DebugLogSaveFile>(3, "net");   // .../log/net/Debug_log3.txt
//     file->Write("connected");
//     file->Save();
#pragma once
#include "engine/base/object.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

namespace Util::DebugTools {

class DebugLogSaveFile final : public Engine::Object {
public:
    /// The log folder; empty until the first file is made, then the persistent folder's "log"
    /// (set it before to log elsewhere).
    static inline std::string s_foldPath;

    /// Creates the folders when missing and opens the file, UTF-8. Throws IoError when a folder
    /// cannot be made or the file cannot be opened.
    DebugLogSaveFile(int index, std::string foldName = "");
    ~DebugLogSaveFile() override;

    /// Writes the line and a line end. Throws StateError after Save.
    void Write(std::string_view line);
    /// Closes the file.
    void Save();
    /// The file's length in bytes, everything written so far included.
    std::int64_t GetSize();

    const std::string& Path() const noexcept { return m_path; }

private:
    std::ofstream m_w;
    int m_index;
    std::string m_foldName;
    std::string m_path;
};

} // namespace Util::DebugTools
