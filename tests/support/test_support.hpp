#pragma once
// Shared test helpers: temporary folders, content written on the fly, and a
// world over them with an in-memory store.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/content.hpp"
#include "platform/engine/registry.hpp"
#include "platform/engine/store.hpp"
#include "platform/engine/world.hpp"

namespace gb::test {

class TempDir {
public:
    TempDir() {
        static std::atomic<int> counter{0};
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        path_ = std::filesystem::temp_directory_path() /
                ("gridblade-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A file's bytes, empty when it cannot be read.
inline std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Drops from `objects` those the world no longer holds (removed and gone).
inline void forget_gone(std::vector<Object*>& objects, const World& world) {
    const std::vector<Object*> live = world.objects();
    std::erase_if(objects, [&](Object* o) { return std::find(live.begin(), live.end(), o) == live.end(); });
}

// An in-memory store that counts its flushes.
class CountingStore : public MemoryStore {
public:
    int flushes = 0;
    bool flush() override {
        ++flushes;
        return true;
    }
};

// A content root in a temporary folder, with a world over it.
class ContentFixture {
public:
    explicit ContentFixture(ComponentRegistry registry) : registry_(std::move(registry)) {}

    void write_template(const std::string& path, const nlohmann::json& body) {
        write_file(dir_.path() / "resources" / (path + ".json"), body.dump(2));
    }
    void write_template_text(const std::string& path, const std::string& text) {
        write_file(dir_.path() / "resources" / (path + ".json"), text);
    }
    void write_scene(const std::string& name, const nlohmann::json& body) {
        write_file(dir_.path() / "scenes" / (name + ".json"), body.dump(2));
    }

    ContentLibrary& content() {
        if (!content_) content_ = std::make_unique<ContentLibrary>(dir_.path(), registry_);
        return *content_;
    }
    World& world() {
        if (!world_) world_ = std::make_unique<World>(content(), store_);
        return *world_;
    }
    MemoryStore& store() { return store_; }
    const std::filesystem::path& root() const { return dir_.path(); }

    // Steps the world with frames of `dt` until `seconds` of game time have passed.
    void run_for(float seconds, float dt = 0.125f) {
        const double end = world().time() + seconds - 1e-9;
        while (world().time() < end)
            world().step(dt);
    }

private:
    TempDir dir_;
    ComponentRegistry registry_;
    MemoryStore store_;
    std::unique_ptr<ContentLibrary> content_;
    std::unique_ptr<World> world_;
};

}  // namespace gb::test
