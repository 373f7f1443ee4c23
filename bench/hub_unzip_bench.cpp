// The hub's script bundle unpacked against the unzip command:
//   HubUnzip           ZWZip::UnZip of a bundle of 2,000 scripts and 20 MB into an emptied folder
//   HubUnzip_Baseline  `unzip -q -o` of the same bundle into an emptied folder
#include "engine/io/zip_archive.h"
#include "hub/download/zw_zip.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

fs::path Scratch() {
    static fs::path dir = fs::temp_directory_path() / ("kalvet_hub_unzip_" + std::to_string(::getpid()));
    return dir;
}

// Scripts of 10 KB each, somewhat repetitive as source text is, so deflate has work to do.
const fs::path& Bundle() {
    static fs::path path = [] {
        fs::create_directories(Scratch());
        fs::path p = Scratch() / "zwjs.bundle";
        std::mt19937 random(7);
        const char* words[] = {"function ", "return ",  "const ", "this.", "Native.", "export ",
                               "=> ",       "if (",     ") {\n",  "}\n",   "await ",  "for (let i = 0; ",
                               "++i",       "\"text\"", "42",     "null"};
        Engine::ZipWriter zip(p, 6);
        for (int i = 0; i < 2000; ++i) {
            std::string text;
            while (text.size() < 10 * 1024) text += words[random() % 16];
            zip.AddBytes("zwCode/m" + std::to_string(i / 100) + "/f" + std::to_string(i) + ".js", text);
        }
        zip.Close();
        return p;
    }();
    return path;
}

void Emptied(const fs::path& dir) {
    fs::remove_all(dir);
    fs::create_directories(dir);
}

void HubUnzip(benchmark::State& state) {
    const fs::path& bundle = Bundle();
    fs::path out = Scratch() / "hub";
    ZWZip zip;
    for (auto _ : state) {
        state.PauseTiming();
        Emptied(out);
        state.ResumeTiming();
        if (!zip.UnZip(bundle.string(), out.string())) state.SkipWithError("unzip failed");
    }
}
BENCHMARK(HubUnzip)->Unit(benchmark::kMillisecond)->UseRealTime();

void HubUnzip_Baseline(benchmark::State& state) {
    const fs::path& bundle = Bundle();
    fs::path out = Scratch() / "baseline";
    std::string command = "unzip -q -o '" + bundle.string() + "' -d '" + out.string() + "'";
    for (auto _ : state) {
        state.PauseTiming();
        Emptied(out);
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) state.SkipWithError("unzip failed");
    }
}
BENCHMARK(HubUnzip_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
