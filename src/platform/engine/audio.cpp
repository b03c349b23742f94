/*
 * Keeps the state of the game's sound: which clips, snapshots and mixer parameters exist, which
 * blend is running and what has been played. The content file is read on first need, so the
 * lookups and setters begin by calling load. A source checks its clip with the audio service,
 * starts its own timing and reports the play back, which adds to the record and emits an event.
 * Progress and playing state are worked out from world time when asked, with no update step.
 */
#include "platform/engine/audio.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/engine/content_limits.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/file_text.hpp"
#include "platform/engine/json_fields.hpp"
#include "platform/engine/world.hpp"

namespace gb {

Audio::Audio(World& world) : world_(world) {}

void Audio::load() {
    if (loaded_) return;
    // Set before the file is looked for, so a missing file costs one check and not one per call.
    loaded_ = true;
    const auto file = world_.content().root() / "audio.json";
    // With an error code passed in, a failing check does not throw and counts as no file.
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return;  // no sound content: every clip is unknown
    std::string problem;
    const std::optional<std::string> text = read_file_text(file, limits::kMaxFileBytes, problem);
    if (!text) throw StepError("audio.json: " + problem);
    // A number beyond a float would make the conversion undefined.
    const auto number = [](const nlohmann::json& value) {
        const std::optional<float> f = json_float(value);
        if (!f) throw StepError("audio.json: " + value.dump() + " is not a usable number");
        return *f;
    };
    nlohmann::json doc;
    // Parse errors, missing keys such as a clip's "seconds" and wrong types all throw json
    // exceptions, which the handler below turns into a StepError naming the file.
    try {
        doc = nlohmann::json::parse(*text);
        if (auto clips = doc.find("clips"); clips != doc.end()) {
            for (const auto& [name, spec] : clips->items()) {
                clips_[name] = {name, number(spec.at("seconds"))};
            }
        }
        if (auto snapshots = doc.find("snapshots"); snapshots != doc.end()) {
            for (const auto& name : *snapshots) snapshots_.push_back(name.get<std::string>());
        }
        // Taking the reference creates the master mixer even when the file lists no parameters for
        // it.
        auto& master = mixers_[kMasterMixer];
        if (auto parameters = doc.find("parameters"); parameters != doc.end()) {
            for (const auto& [name, value] : parameters->items()) master[name] = number(value);
        }
        if (auto mixers = doc.find("mixers"); mixers != doc.end()) {
            for (const auto& [mixer, spec] : mixers->items()) {
                // An entry named like the master mixer adds to the parameters read above,
                // replacing those of equal name.
                auto& exposed = mixers_[mixer];
                for (const auto& [name, value] : spec.at("parameters").items())
                    exposed[name] = number(value);
            }
        }
    } catch (const nlohmann::json::exception& e) {
        throw StepError("audio.json: " + std::string(e.what()));
    }
}

const SoundClip& Audio::clip(const std::string& name) {
    load();
    auto it = clips_.find(name);
    if (it == clips_.end()) throw StepError("no sound clip named '" + name + "'");
    return it->second;
}

bool Audio::has_clip(const std::string& name) {
    load();
    return clips_.count(name) > 0;
}

void Audio::transition_to(const std::string& snapshot, float seconds) {
    load();
    // Checked before any blend state changes, so an unknown name leaves the current blend running.
    if (std::find(snapshots_.begin(), snapshots_.end(), snapshot) == snapshots_.end()) {
        throw StepError("no mixer snapshot named '" + snapshot + "'");
    }
    target_ = snapshot;
    blend_start_ = world_.time();
    blend_seconds_ = seconds;
    world_.emit_event("music", "blend to " + snapshot + " over " + std::to_string(seconds) + " s");
}

float Audio::blend_progress() const {
    // A blend without duration is complete at once, which also avoids dividing by zero. Otherwise
    // a 4 s blend begun at time 10 stands at 0.25 at time 11.
    if (blend_seconds_ <= 0) return 1;
    return static_cast<float>(
        std::clamp((world_.time() - blend_start_) / blend_seconds_, 0.0, 1.0));
}

void Audio::set_parameter(const std::string& name, float value) {
    load();
    // Creates the parameter if it is new and emits no event, unlike the overload that takes a
    // mixer name.
    mixers_[kMasterMixer][name] = value;
}

std::optional<float> Audio::parameter(const std::string& name) {
    return parameter(kMasterMixer, name);
}

bool Audio::has_mixer(const std::string& mixer) {
    load();
    return mixers_.count(mixer) > 0;
}

void Audio::set_parameter(const std::string& mixer, const std::string& name, float value) {
    load();
    auto m = mixers_.find(mixer);
    if (m == mixers_.end()) throw StepError("no audio mixer named '" + mixer + "'");
    auto p = m->second.find(name);
    if (p == m->second.end())
        throw StepError("audio mixer '" + mixer + "' exposes no parameter named '" + name + "'");
    // Setting the value it already has emits nothing, so a caller may repeat the call every frame
    // without flooding the events.
    if (p->second == value) return;
    p->second = value;
    char text[64];
    // A value of -5 on Effects.sfxVol1 is reported as "Effects.sfxVol1 = -5.00"; the stored value
    // keeps its full precision.
    std::snprintf(text, sizeof text, " = %.2f", value);
    world_.emit_event("mixer", mixer + "." + name + text);
}

std::optional<float> Audio::parameter(const std::string& mixer, const std::string& name) {
    load();
    auto m = mixers_.find(mixer);
    // Reading an unknown mixer or parameter gives an empty result, where setting one throws.
    if (m == mixers_.end()) return std::nullopt;
    auto p = m->second.find(name);
    if (p == m->second.end()) return std::nullopt;
    return p->second;
}

void Audio::play_at_point(const std::string& clip_name, const Vec3& position) {
    // Called for its check alone: an unknown clip throws here, before anything is recorded.
    clip(clip_name);
    note_played("point", clip_name, position);
}

void Audio::note_played(const std::string& source, const std::string& clip_name,
                        const Vec3& position) {
    // Both one-shots and audio sources end up here, so the record holds them in the order they
    // were played.
    played_.push_back({world_.time(), source, clip_name, position});
    world_.emit_event("sound", clip_name + " on " + source);
}

void AudioSource::fields(FieldVisitor& v) {
    field(v, "clip", clip);
    field(v, "volume", volume);
    field(v, "loop", loop);
    field(v, "playOnAwake", playOnAwake);
}

void AudioSource::awake() {
    // A source without a clip stays silent, since looking up an unnamed clip could throw.
    if (playOnAwake && !clip.empty()) play();
}

void AudioSource::play_clip(const std::string& clip_name) {
    clip = clip_name;
    play();
}

void AudioSource::play() {
    Audio& audio = world().service<Audio>();
    // The lookup comes first, so an unknown clip throws with the timing of the previous play
    // untouched. The length is copied, and a later change of `clip` does not alter how long this
    // play lasts.
    length_ = audio.clip(clip).seconds;
    started_ = world().time();
    playing_ = true;
    audio.note_played(object().path(), clip, object().position());
}

void AudioSource::stop() {
    playing_ = false;
}

bool AudioSource::is_playing() const {
    // A 1.5 s clip started at time 10 plays until just before 11.5. The flag stays set after that,
    // and the clock decides; a looping source plays until stop is called.
    return playing_ && (loop || world().time() < started_ + length_);
}

void play_random_on_emitter(World& world, const TemplateRef& emitter,
                            const std::vector<std::string>& clips, const Pose& pose) {
    // Leaving before the draw means a silent call takes no number from the world's random
    // sequence.
    if (!emitter || clips.empty()) return;
    const auto k = world.random().range(0, static_cast<std::int32_t>(clips.size()));
    Object& sound = world.instantiate(emitter, pose);
    // The source may sit on a child of the new instance; an emitter without one is a content error
    // and ends in a throw.
    auto* source = sound.get_component_in_children<AudioSource>();
    if (!source) throw StepError("sound emitter '" + sound.name() + "' has no audio source");
    source->play_clip(clips[static_cast<std::size_t>(k)]);
}

}  // namespace gb
