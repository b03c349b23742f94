#pragma once
// Turns what the world holds into one frame's draw list: the level's boxes
// and meshes as their look says, heroes and enemies as figures that walk,
// swing, flash when hit and fall when dead, blob shadows, particles for hits,
// spawns and deaths, glowing exit markers, and the follow camera's view.
//
// What it remembers between frames (how far a figure walked, when it was hit
// or died, live particles) is kept here by object serial, never in the world.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "platform/audio_out/sound_cue.hpp"
#include "platform/render/draw_list.hpp"

namespace gb {
class Object;
class World;
}  // namespace gb

namespace gb::app {

class FrameBuilder {
public:
    // Rebuilds `list` for the world as it is now.
    void build(World& world, render::DrawList& list);

    // The pose a figure's parts are drawn with (for tests and the camera).
    struct FigureState {
        glm::vec3 last_position{0};
        float walked = 0;         // metres, drives the leg swing
        float stride = 0;         // 0 standing .. 1 walking
        float next_step = 0.9f;   // walked distance of the next footstep
        float last_health = 0;
        double flash_until = -1;  // game time
        double died_at = -1;
        int strikes = 0;
        double swing_started = -1;
        float swing_degrees = 0;  // the sword arm's turn this frame
        float block_degrees = 0;  // the shield arm's
        std::uint64_t frame_seen = 0;
    };
    const FigureState* figure(std::uint64_t serial) const;
    // The sounds this frame's figures made (swings, hits, blocks, the hero's steps).
    const std::vector<audio_out::SoundCue>& cues() const { return cues_; }

private:
    struct Spark {
        glm::vec3 position, velocity;
        glm::vec4 colour;
        float size;
        double born, dies;
        float gravity;
    };

    void add_figure(Object& object, FigureState& state, render::DrawList& list, double now);
    void burst(const glm::vec3& at, const glm::vec4& colour, int count, float speed, float gravity,
               double now);
    glm::mat4 pose_of(const Object& figure_root, const FigureState& state, double now) const;
    glm::mat4 figure_frame(const Object& figure_root, const FigureState& state, double now) const;

    std::unordered_map<std::uint64_t, FigureState> figures_;
    std::vector<Spark> sparks_;
    std::vector<audio_out::SoundCue> cues_;
    std::uint64_t frame_ = 0;
    double last_time_ = 0;
    std::uint32_t noise_ = 12345;  // the particles' own generator: the game's stays untouched
};

// An object's world matrix: translation, rotation, scale.
glm::mat4 world_matrix(const Object& object);

}  // namespace gb::app
