// Fuzzes the saved progress store's reading of its file: the input is the
// whole database file. Opening must never crash, whatever the bytes; a file
// it rejects is moved aside, and the store still reads and writes.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/sqlite/sqlite_store.hpp"

namespace {

namespace fs = std::filesystem;

// Memory-backed when the system has it: the store syncs its file on every
// flush, and each input rewrites files.
fs::path scratch_folder() {
    std::error_code ec;
    if (fs::is_directory("/dev/shm", ec)) return "/dev/shm";
    return fs::temp_directory_path();
}

fs::path& folder() {
    static fs::path f;
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    folder() = scratch_folder() / ("gridblade-fuzz-store-" + std::to_string(::getpid()));
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(folder(), ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path dir = folder();
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "progress.sqlite";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    bool saved = false;
    {
        auto store = gb::SqliteStore::open(file, [](const std::string&) {});
        for (const auto& entry : store->entries()) store->set_string(entry.key, "seen");
        store->set_int("Score", 1);
        store->set_float("HeroHealth", 2.5f);
        saved = store->flush();  // a failure is reported, which is fine
    }
    if (saved) {
        // What a successful flush wrote reads back: nothing saved is lost.
        auto store = gb::SqliteStore::open(file, [](const std::string&) {});
        if (store->get_int("Score") != 1 || store->get_float("HeroHealth") != 2.5f) {
            std::fprintf(stderr, "a flushed value did not read back\n");
            __builtin_trap();
        }
    }
    fs::remove_all(dir);
    return 0;
}
