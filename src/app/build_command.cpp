/*
 * Builds one level without playing it and reports what was placed from templates. A listener is
 * attached before the level opens and gathers entries while the world runs two fixed steps; they
 * are then sorted by serial and printed as JSON lines or as one count.
 */
#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "app/commands.hpp"
#include "app/level_run.hpp"
#include "app/printable.hpp"
#include "app/timeline.hpp"
#include "platform/engine/object.hpp"

namespace gb::app {

namespace {

// Keeps four decimals, working in double so that the JSON stays short: 0.1f, which widens to about
// 0.100000001, becomes 0.1 again.
double rounded(float value) {
    return std::round(static_cast<double>(value) * 10000.0) / 10000.0;
}

// Remembers every top-level object placed from a template, as it was placed.
class PlacementLog : public WorldListener {
public:
    // The line is filled in at the moment of placement, so later movement does not alter it; the
    // serial is kept beside it for sorting only.
    struct Entry {
        std::uint64_t serial;
        nlohmann::ordered_json line;
    };
    explicit PlacementLog(std::ostream& errors) : errors_(errors) {}

    void on_placed(Object& root) override {
        // An object with a parent is skipped, so the count covers top-level objects alone.
        if (root.parent()) return;
        const Vec3 p = root.position();
        const Quat r = root.rotation();
        nlohmann::ordered_json line;
        // The JSON library's dump() throws on text that is not valid UTF-8, so both strings are
        // made valid first.
        line["name"] = valid_utf8(root.name());
        line["template"] = valid_utf8(root.template_path());
        line["position"] = {rounded(p.x), rounded(p.y), rounded(p.z)};
        line["rotation"] = {rounded(r.x), rounded(r.y), rounded(r.z), rounded(r.w)};
        entries.push_back({root.serial(), std::move(line)});
    }
    void on_error(const ErrorReport& report) override { errors_ << printable(report.text()) << "\n"; }

    std::vector<Entry> entries;

private:
    std::ostream& errors_;
};

}  // namespace

int build_command(const BuildOptions& options, std::ostream& out, std::ostream& err) {
    // Building is a tool: it never touches the player's saved progress.
    Session session(content_root(options.world.content), std::make_unique<MemoryStore>(),
                    options.world.seed);
    World& world = session.world();
    PlacementLog log(err);
    world.add_listener(&log);
    const bool opened = open_level(session, options.level);
    if (opened) {
        // Everything is built during the first frame's start pass; a second
        // frame lets anything placed late settle.
        world.step(Clock::kFixedStep);
        world.step(Clock::kFixedStep);
    }
    // The log is destroyed before the session, so it must be detached or the world would keep a
    // dangling pointer.
    world.remove_listener(&log);
    std::sort(log.entries.begin(), log.entries.end(),
              [](const auto& a, const auto& b) { return a.serial < b.serial; });
    if (options.dump) {
        for (const auto& entry : log.entries) out << entry.line.dump() << "\n";
    } else {
        out << "built " << options.level << ": " << log.entries.size() << " objects placed, "
            << world.error_reports().size() << " error reports\n";
    }
    // Success needs both an opened level and an empty error list; the report above is printed
    // either way.
    return opened && world.error_reports().empty() ? 0 : 1;
}

}  // namespace gb::app
