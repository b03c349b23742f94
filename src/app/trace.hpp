#pragma once
// The timeline of a run as JSON lines, one event a line with its game time:
//   {"time":12.34,"kind":"arena","text":"Spawner5(Clone) entered"}
// so that tools and tests can read a run.

#include <fstream>
#include <string>

#include "platform/engine/world.hpp"

namespace gb::app {

class TraceFile : public WorldListener {
public:
    // Opens (truncates) the file; check ok() before use.
    TraceFile(World& world, const std::string& path);
    bool ok() const { return static_cast<bool>(out_); }

    void on_error(const ErrorReport& report) override;
    void on_placed(Object& root) override;
    void on_scene_loaded(std::string_view name) override;
    void on_event(std::string_view kind, std::string_view text) override;
    void note(std::string_view kind, std::string_view text) { write(kind, text); }

private:
    void write(std::string_view kind, std::string_view text);
    World& world_;
    std::ofstream out_;
};

}  // namespace gb::app
