#pragma once
// Prints what happens in the world as a readable timeline, one line per
// event, with game time.

#include <ostream>

#include "platform/engine/world.hpp"

namespace gb::app {

class Timeline : public WorldListener {
public:
    Timeline(World& world, std::ostream& out) : world_(world), out_(out) {}

    void on_error(const ErrorReport& report) override;
    void on_placed(Object& root) override;
    void on_scene_loaded(std::string_view name) override;
    void on_event(std::string_view kind, std::string_view text) override;
    void note(std::string_view text);

private:
    void line(std::string_view text);
    World& world_;
    std::ostream& out_;
};

std::string format_vec3(const Vec3& v);

}  // namespace gb::app
