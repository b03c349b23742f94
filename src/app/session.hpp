#pragma once
// What every command that runs the game needs: the component types, the
// content, a saved progress store and a world over them.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/engine/content.hpp"
#include "platform/engine/registry.hpp"
#include "platform/engine/store.hpp"
#include "platform/engine/world.hpp"

namespace gb::app {

// Every component type of the game.
void register_all_components(ComponentRegistry& registry);

// The content root: --content, else $GRIDBLADE_CONTENT, else the folder the
// program was built with.
std::filesystem::path content_root(const std::string& from_flag);

// The saved progress store of the player: SQLite under --data-dir or the
// user's data folder. Problems (a file moved aside) go to `problems`. Holding
// its folder while a game runs: app/player_store.hpp.
std::unique_ptr<Store> open_player_store(const std::string& data_dir_flag, std::ostream& problems);
std::filesystem::path player_store_file(const std::string& data_dir_flag);

class Session {
public:
    Session(std::filesystem::path content, std::unique_ptr<Store> store,
            std::optional<std::uint64_t> seed);
    ~Session();

    // Ends the run: destruction hooks write progress back, then the store is
    // flushed. False when the store could not save (it has reported what).
    bool close();

    World& world() { return *world_; }
    Store& store() { return *store_; }
    ContentLibrary& content() { return *content_; }
    std::uint64_t seed() const { return seed_; }

private:
    ComponentRegistry registry_;
    std::unique_ptr<ContentLibrary> content_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<World> world_;
    std::uint64_t seed_;
    std::optional<bool> saved_;  // set by close()
};

}  // namespace gb::app
