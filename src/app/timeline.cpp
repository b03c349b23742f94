/*
 * Writes world events as text lines. Each handler builds one string and hands it to line(), the
 * single place where the game time is added and the text goes through printable().
 */
#include "app/timeline.hpp"

#include <cstdio>

#include "app/printable.hpp"

namespace gb::app {

std::string format_vec3(const Vec3& v) {
    // Coordinates too long for the array are cut at 95 characters instead of running past it.
    char text[96];
    std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", v.x, v.y, v.z);
    return text;
}

void Timeline::line(std::string_view text) {
    char stamp[32];
    // Padded to eight places so that the texts line up: 12.34 is preceded by three spaces.
    std::snprintf(stamp, sizeof stamp, "%8.2fs  ", world_.time());
    out_ << stamp << printable(text) << "\n";
}

void Timeline::on_error(const ErrorReport& report) {
    line("error: " + report.description());
}

void Timeline::on_placed(Object& root) {
    std::string text = "placed " + root.name();
    if (!root.template_path().empty()) text += " from " + root.template_path();
    text += " at " + format_vec3(root.position());
    if (root.parent()) text += " under " + root.parent()->path();
    line(text);
}

void Timeline::on_scene_loaded(std::string_view name) {
    line("scene " + std::string(name) + " opened");
}

void Timeline::on_event(std::string_view kind, std::string_view text) {
    line(std::string(kind) + ": " + std::string(text));
}

void Timeline::note(std::string_view text) {
    line(text);
}

}  // namespace gb::app
