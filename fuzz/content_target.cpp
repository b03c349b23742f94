// Fuzzes the content loader and the level build: one content file of a copy
// of the shipped content is replaced, the level is built and a few frames are
// stepped. Every outcome but a crash, a sanitizer report or a hang is fine;
// broken content must end in error reports.
//
// Input: the content file's path relative to the content root on the first
// line (an unknown path picks a file by its hash), then the file's bytes.
// `./dev fuzz` seeds the corpus with every file of content/ in this form.

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/level_run.hpp"
#include "app/session.hpp"
#include "economy/progress_keys.hpp"

namespace {

namespace fs = std::filesystem;

// Memory-backed when the system has it: the store syncs its file on every
// flush, and each input rewrites files.
fs::path scratch_folder() {
    std::error_code ec;
    if (fs::is_directory("/dev/shm", ec)) return "/dev/shm";
    return fs::temp_directory_path();
}

struct Copy {
    fs::path root;
    std::vector<std::string> files;           // relative paths, sorted
    std::map<std::string, std::string> text;  // their shipped bytes
};

Copy& copy() {
    static Copy c;
    return c;
}

std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// The level whose build uses `file`: its own level for a level description
// or scene, else the first level.
std::string level_for(const std::string& file) {
    const std::string name = fs::path(file).stem().string();
    return gb::keys::is_level_name(name) ? name : "Level1.1";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Copy& c = copy();
    const fs::path shipped(GRIDBLADE_CONTENT_DIR);
    c.root = scratch_folder() / ("gridblade-fuzz-content-" + std::to_string(::getpid()));
    fs::remove_all(c.root);
    fs::copy(shipped, c.root, fs::copy_options::recursive);
    for (const auto& entry : fs::recursive_directory_iterator(c.root)) {
        if (!entry.is_regular_file()) continue;
        const std::string relative = entry.path().lexically_relative(c.root).generic_string();
        c.files.push_back(relative);
        c.text[relative] = read(entry.path());
    }
    std::sort(c.files.begin(), c.files.end());
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(copy().root, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Copy& c = copy();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = input.find('\n');
    const std::string named = input.substr(0, newline);
    const std::string body = newline == std::string::npos ? std::string() : input.substr(newline + 1);
    std::string file = named;
    if (!c.text.count(file)) file = c.files[std::hash<std::string>{}(named) % c.files.size()];

    write(c.root / file, body);
    {
        gb::app::Session session(c.root, std::make_unique<gb::MemoryStore>(), 1);
        if (gb::app::open_level(session, level_for(file))) {
            for (int frame = 0; frame < 10; ++frame) session.world().step(1.0f / 30.0f);
        }
    }
    write(c.root / file, c.text[file]);
    return 0;
}
