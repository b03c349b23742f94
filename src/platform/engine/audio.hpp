#pragma once
// Sound: named clips, audio sources that play them, mixer snapshots with
// timed blends and exposed mixer parameters. Headless, sound is state and a
// record that tests and the timeline read; a front end makes it heard.
//
// The clips, snapshots and mixers are named in <content>/audio.json:
//   {"clips": {"sting1": {"seconds": 1.5}, ...},
//    "snapshots": ["outOfCombat", "inCombat"],
//    "parameters": {"MusicVol": 0, ...},                the exposed parameters of the mixer "Master"
//    "mixers": {"Effects": {"parameters": {"sfxVol1": 0}}, ...}}   further mixers
// A mixer's exposed parameters are the only ones that can be set on it.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/component.hpp"
#include "platform/engine/math.hpp"
#include "platform/engine/template_ref.hpp"

namespace gb {

class World;

struct SoundClip {
    std::string name;
    float seconds = 1;
};

struct SoundPlayed {
    double time;
    std::string source;  // object path of the source, or "point" for a one-shot at a point
    std::string clip;
    Vec3 position;  // where it sounds (a front end places it there)
};

class Audio {
public:
    explicit Audio(World& world);

    // The clip of that name; an unknown name ends the step.
    const SoundClip& clip(const std::string& name);
    bool has_clip(const std::string& name);

    // Blends the mix to a snapshot over `seconds` of game time.
    void transition_to(const std::string& snapshot, float seconds);
    // The snapshot being blended to (or reached) and how far the blend is, 0 to 1.
    const std::string& target_snapshot() const { return target_; }
    float blend_progress() const;
    float blend_seconds() const { return blend_seconds_; }

    // Exposed parameters of the mixer "Master" (any name may be set there).
    void set_parameter(const std::string& name, float value);
    std::optional<float> parameter(const std::string& name);
    // Exposed parameters of a named mixer; an unknown mixer or a parameter it
    // does not expose ends the step. Each change is told to the world.
    static constexpr const char* kMasterMixer = "Master";
    bool has_mixer(const std::string& mixer);
    void set_parameter(const std::string& mixer, const std::string& name, float value);
    std::optional<float> parameter(const std::string& mixer, const std::string& name);
    // Every mixer with its exposed parameters, for a front end to apply.
    const std::map<std::string, std::map<std::string, float, std::less<>>, std::less<>>& mixers() {
        load();
        return mixers_;
    }

    void play_at_point(const std::string& clip_name, const Vec3& position);
    void note_played(const std::string& source, const std::string& clip, const Vec3& position = {});
    const std::vector<SoundPlayed>& played() const { return played_; }

private:
    void load();

    World& world_;
    bool loaded_ = false;
    std::map<std::string, SoundClip, std::less<>> clips_;
    std::vector<std::string> snapshots_;
    std::map<std::string, std::map<std::string, float, std::less<>>, std::less<>> mixers_;
    std::string target_;
    double blend_start_ = 0;
    float blend_seconds_ = 0;
    std::vector<SoundPlayed> played_;
};

class AudioSource : public Component {
    GB_COMPONENT(AudioSource)
public:
    std::string clip;  // the current clip
    float volume = 1;
    bool loop = false;
    bool playOnAwake = false;

    void fields(FieldVisitor& v) override;
    void awake() override;

    // Makes `clip_name` the current clip and plays it from the start,
    // cutting off whatever was playing.
    void play_clip(const std::string& clip_name);
    void play();
    void stop();
    bool is_playing() const;

private:
    double started_ = 0;
    float length_ = 0;
    bool playing_ = false;
};

// Plays a random clip of `clips` once on the audio source of a new instance
// of `emitter` placed at `pose`; nothing when either is empty. Used for door
// and spawn sounds.
void play_random_on_emitter(World& world, const TemplateRef& emitter,
                            const std::vector<std::string>& clips, const Pose& pose);

}  // namespace gb
