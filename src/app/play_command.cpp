#include <cmath>
#include <optional>

#include "app/arena_script.hpp"
#include "app/commands.hpp"
#include "app/input_script.hpp"
#include "app/level_run.hpp"
#include "app/timeline.hpp"
#include "economy/progress_keys.hpp"
#include "level/level_scenes.hpp"
#include "platform/ads/ad_service.hpp"
#include "platform/input/input.hpp"

namespace gb::app {

int play_command(const PlayOptions& options, std::ostream& out, std::ostream& err) {
    if (!options.level.empty() && !keys::is_level_name(options.level)) {
        err << "gridblade play: --level '" << options.level
            << "' is not a level name (Level<world>.<level>, worlds 1 to " << keys::kWorldCount
            << ", levels 1 to " << keys::kLevelsPerWorld << ")\n";
        return 2;
    }
    std::optional<AdBehaviour> ads;
    if (!options.ads.empty()) {
        try {
            ads = parse_ad_behaviour(options.ads);
        } catch (const std::exception& e) {
            err << "gridblade play: --ads " << e.what() << "\n";
            return 2;
        }
    }
    std::vector<InputCommand> input_commands;
    if (!options.input.empty()) {
        try {
            input_commands = read_input_script(options.input);
        } catch (const std::exception& e) {
            err << "gridblade play: --input " << e.what() << "\n";
            return 2;
        }
    }
    Session session(content_root(options.world.content),
                    open_player_store(options.world.data_dir, err), options.world.seed);
    World& world = session.world();
    Timeline timeline(world, out);
    world.add_listener(&timeline);
    timeline.note("seed " + std::to_string(session.seed()));

    bool opened = false;
    if (options.level.empty()) {
        // Continue with the saved choice, whatever it holds; the loader reports a bad one.
        const std::string saved = session.store().get_string(keys::LevelName);
        timeline.note("saved level name '" + saved + "'");
        const std::string scene =
            keys::is_level_name(saved) ? saved : std::string(kSharedLevelScene);
        opened = world.load_scene_now(scene);
    } else {
        opened = open_level(session, options.level);
    }
    if (!opened) {
        world.remove_listener(&timeline);
        return 1;
    }
    std::unique_ptr<ArenaScript> script;
    if (options.script == "enter-arenas") {
        script = std::make_unique<ArenaScript>(world);
        world.add_input_system([&script](World&) { script->step(); });
    }
    std::unique_ptr<InputScript> input_script;
    if (!options.input.empty()) {
        input_script = std::make_unique<InputScript>(world, std::move(input_commands));
        world.add_input_system([&input_script](World&) { input_script->step(); });
    }
    world.service<Input>();  // takes in what the scripts wrote, after them
    if (ads) world.service<AdService>().set_behaviour(*ads);
    const auto frames = static_cast<long>(std::ceil(options.seconds / options.frame_time));
    for (long i = 0; i < frames; ++i) world.step(options.frame_time);
    timeline.note("stopped after " + std::to_string(frames) + " frames");
    const bool had_errors = !world.error_reports().empty();
    world.remove_listener(&timeline);
    return had_errors ? 1 : 0;
}

}  // namespace gb::app
