/*
 * Builds one run of the game and takes it down again. The constructor clears the class-wide state,
 * fills the component registry, then creates the content library over that registry and the world
 * over the library and the store. Ending goes the other way: the world is destroyed first, then
 * the store is flushed.
 */
#include "app/session.hpp"

#include <cstdlib>
#include <ostream>
#include <random>

#include "economy/economy.hpp"
#include "economy/shop/shop.hpp"
#include "encounters/encounters.hpp"
#include "level/level.hpp"
#include "level/level_scenes.hpp"
#include "level/mesh_terrain_generator.hpp"
#include "platform/character/character.hpp"
#include "platform/character/game_controller.hpp"
#include "platform/engine/engine_components.hpp"
#include "platform/mesh/mesh_components.hpp"
#include "platform/ui/ui_components.hpp"
#include "player/player.hpp"
#include "progression/progression.hpp"
#include "shell/shell.hpp"

#ifndef GRIDBLADE_CONTENT_DIR
// The fallback is a relative path, so it depends on the working directory.
#define GRIDBLADE_CONTENT_DIR "content"
#endif

namespace gb::app {

void register_all_components(ComponentRegistry& registry) {
    register_engine_components(registry);
    register_mesh_components(registry);
    register_ui_components(registry);
    register_economy_components(registry);
    register_shop_components(registry);
    register_level_components(registry);
    register_terrain_components(registry);
    register_character_components(registry);
    register_encounter_components(registry);
    register_player_components(registry);
    register_progression_components(registry);
    register_shell_components(registry);
}

std::filesystem::path content_root(const std::string& from_flag) {
    if (!from_flag.empty()) return from_flag;
    // A variable that is set but empty counts as not set.
    if (const char* env = std::getenv("GRIDBLADE_CONTENT"); env && *env) return env;
    return GRIDBLADE_CONTENT_DIR;
}

Session::Session(std::filesystem::path content, std::unique_ptr<Store> store,
                 std::optional<std::uint64_t> seed)
    : store_(std::move(store)) {
    // Class-wide values start afresh with every run.
    reset_character_state();
    reset_encounter_state();
    reset_economy_state();
    reset_player_state();
    reset_shell_state();
    // A respawn asks the ad controller for an interstitial.
    GameController::request_interstitial = show_interstitial_ad;
    register_all_components(registry_);
    content_ = std::make_unique<ContentLibrary>(std::move(content), registry_);
    world_ = std::make_unique<World>(*content_, *store_);
    // The resolver below captures its own copy of this path.
    const std::filesystem::path root = content_->root();
    world_->set_scene_resolver(
        [root](std::string_view name) { return level_scene_file(name, root); });
    // An unseeded run still draws its seed first, so it can be repeated.
    seed_ =
        seed ? *seed
             : (static_cast<std::uint64_t>(std::random_device{}()) << 32 | std::random_device{}());
    world_->random().seed(seed_);
}

// Only the first call does the work; later ones return the remembered result. After it world()
// must not be used, since the world is gone.
bool Session::close() {
    if (!saved_) {
        world_.reset();  // destruction hooks write progress back before the store closes
        saved_ = store_->flush();
    }
    return *saved_;
}

Session::~Session() {
    // Covers a run nobody closed. The result is lost here, so a caller who must know whether
    // saving worked calls close() first.
    close();
}

}  // namespace gb::app
