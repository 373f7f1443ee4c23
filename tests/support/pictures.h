// Where tests leave the pictures they take: the folder that KALVET_TEST_PICTURES names, for a
// person to look at them (`KALVET_TEST_PICTURES=$PWD/shots ctest ...`), else the test program's
// own temporary folder, removed when the program ends. Never the folder a test runs from.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

namespace Testing {

inline std::filesystem::path Picture(const std::string& name) {
    const char* folder = std::getenv("KALVET_TEST_PICTURES");
    if (folder && *folder) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        return std::filesystem::path(folder) / name;
    }
    return std::filesystem::temp_directory_path() / name;
}

} // namespace Testing
