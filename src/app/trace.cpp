/*
 * Writes world events to a file as JSON, one object a line. Every handler goes through write(),
 * which adds the game time.
 */
#include "app/trace.hpp"

#include <cmath>

#include <nlohmann/json.hpp>

#include "app/printable.hpp"
#include "app/timeline.hpp"

namespace gb::app {

TraceFile::TraceFile(World& world, const std::string& path)
    : world_(world), out_(path, std::ios::trunc) {}

void TraceFile::write(std::string_view kind, std::string_view text) {
    nlohmann::ordered_json line;
    // Rounded to milliseconds: 12.3456 becomes 12.346.
    line["time"] = std::round(world_.time() * 1000.0) / 1000.0;
    // dump() throws on text that is not valid UTF-8, so both strings are converted first.
    line["kind"] = valid_utf8(kind);
    line["text"] = valid_utf8(text);
    out_ << line.dump() << "\n";
}

void TraceFile::on_error(const ErrorReport& report) {
    write("error", report.description());
}

void TraceFile::on_placed(Object& root) {
    // Unlike the timeline, this keeps "from" even when the template path is empty.
    write("placed",
          root.name() + " from " + root.template_path() + " at " + format_vec3(root.position()));
}

void TraceFile::on_scene_loaded(std::string_view name) {
    write("scene", name);
}

void TraceFile::on_event(std::string_view kind, std::string_view text) {
    write(kind, text);
}

}  // namespace gb::app
