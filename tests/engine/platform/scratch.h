// A fresh folder for one test, removed with everything in it when the test ends.
#pragma once
#include "engine/base/file.h"
#include "engine/base/log.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace Engine::Testing {

class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kalvet-test-XXXXXX").string();
        // mkdtemp replaces the six X in place and creates the folder, so the pattern must be
        // writable and holds the real name only after this call.
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("no scratch folder");
        path_ = pattern;
    }
    ~ScratchFolder() {
        // With an error code remove_all reports a failure instead of throwing, which would end the
        // program from a destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const char* name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

/// Collects the log lines written while it lives, and keeps them off the terminal.
class LogCapture {
public:
    LogCapture() {
        Log::SetTerminal(false);
        Log::Notice().Add(sink_);
    }
    ~LogCapture() {
        // The sink is taken off the log before the members go, since it writes into this object.
        Log::Notice().Remove(sink_);
        Log::SetTerminal(true);
    }
    // Returns texts in the order they were logged; exceptions count as errors too.
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        for (const auto& [text, level] : lines_)
            if (level == LogLevel::Error || level == LogLevel::Exception) out.push_back(text);
        return out;
    }
    std::string All() const {
        std::string out;
        for (const auto& [text, level] : lines_) out += text + "\n";
        return out;
    }

private:
    std::vector<std::pair<std::string, LogLevel>> lines_;
    // The function holds this, so the object must stay where it was built. It is declared after
    // lines_, which therefore exists before the sink and outlives it.
    Callback<void(const std::string&, const std::string&, LogLevel)> sink_ =
        [this](const std::string& text, const std::string&, LogLevel level) {
            lines_.emplace_back(text, level);
        };
};

inline std::vector<std::string> FileNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename());
    // A directory iterator gives no fixed order, so sorting is what lets tests compare the whole
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace Engine::Testing
