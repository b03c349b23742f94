/*
 * Holds the small components behind the menus: the pause panel, volume controls, a saved
 * scrollbar, the frame rate and outside links. Most are driven from content, which calls the
 * operations registered by name in the constructors, so those strings must match what content
 * uses. The components work independently of each other and reach the engine through the world's
 * services and store. A required setting that is missing ends the step with a StepError rather
 * than being ignored.
 */
#include "shell/menus.hpp"

#include <cmath>

#include <nlohmann/json.hpp>

#include "encounters/exit_checkpoint.hpp"
#include "platform/engine/audio.hpp"
#include "platform/engine/content_limits.hpp"
#include "platform/engine/errors.hpp"
#include "platform/engine/file_text.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/world.hpp"
#include "platform/ui/display.hpp"
#include "platform/ui/ui.hpp"

namespace gb {

// --- GUI_Settings ------------------------------------------------------------------

GUI_Settings::GUI_Settings() {
    register_operation("InputEscape", [this] { InputEscape(); });
    register_text_operation("LevelName", [this](const std::string& n) { LevelName(n); });
    register_operation("CloseApp", [this] { CloseApp(); });
    register_text_operation("VictoryButton", [this](const std::string& w) { VictoryButton(w); });
}

void GUI_Settings::fields(FieldVisitor& v) {
    field(v, "MenuPanel", MenuPanel);
    field(v, "activated", activated);
}

void GUI_Settings::start() {
    if (!MenuPanel) throw StepError("no MenuPanel set");
    // Hides the panel and resets the flag together, so that the first press of escape opens it
    // whatever state content saved.
    MenuPanel->set_active(false);
    activated = false;
}

void GUI_Settings::late_update() {
    InputEscape();
}

// Runs every frame from late_update and is also an operation; called either way, it does nothing
// unless the escape key is reported down. From activated = false, one press shows the panel and
// the next hides it.
void GUI_Settings::InputEscape() {
    Ui& ui = world().service<Ui>();
    if (!ui.key_down(kKeyEscape)) return;
    activated = !activated;
    // The cursor is made visible on closing as well as on opening, and nothing here hides it
    // again.
    if (!ui.cursor_visible()) ui.set_cursor_visible(true);
    if (!MenuPanel) throw StepError("no MenuPanel set");
    MenuPanel->set_active(activated);
}

void GUI_Settings::LevelName(const std::string& name) {
    world().load_scene(name);
}

void GUI_Settings::CloseApp() {
    world().service<Ui>().request_quit();
}

void GUI_Settings::VictoryButton(const std::string& worldLevel) {
    // The flag is static, so it survives the scene change; LevelPanelenable reads it when the menu
    // starts and opens the level panel. It must be set before the load is requested. Unlike
    // Selectlevel, worldLevel is used here as the full scene name, with no prefix added.
    Exit::LevelMenuEnable = true;
    world().load_scene(worldLevel);
}

// --- SoundVolume -------------------------------------------------------------------

namespace {

// Shared by the three volume operations. field_name serves only the error text, so that the
// message names the setting left empty; parameter is the name looked up in the mixer. The value is
// passed on unchanged, so the slider must already deliver it in the unit the mixer parameter
// expects.
void set_mixer(World& world, const std::string& mixer, const char* field_name,
               const char* parameter, float value) {
    if (mixer.empty()) throw StepError(std::string("no ") + field_name + " set");
    world.service<Audio>().set_parameter(mixer, parameter, value);
}

}  // namespace

SoundVolume::SoundVolume() {
    register_float_operation("ActionLvl", [this](float v) { ActionLvl(v); });
    register_float_operation("FootLvl", [this](float v) { FootLvl(v); });
    register_float_operation("SoundLvl", [this](float v) { SoundLvl(v); });
}

void SoundVolume::fields(FieldVisitor& v) {
    field(v, "ActionMixer", ActionMixer);
    field(v, "FootMixer", FootMixer);
    field(v, "SoundMixer", SoundMixer);
}

void SoundVolume::ActionLvl(float sfxLvl) {
    // The parameter names here and in the two methods below are part of the contract with the
    // mixers: renaming one in a mixer requires the same change here.
    set_mixer(world(), ActionMixer, "ActionMixer", "sfxVol1", sfxLvl);
}

void SoundVolume::FootLvl(float footLvl) {
    set_mixer(world(), FootMixer, "FootMixer", "sfxVol2", footLvl);
}

void SoundVolume::SoundLvl(float soundLvl) {
    set_mixer(world(), SoundMixer, "SoundMixer", "MusicVol", soundLvl);
}

// --- ScrollbarSavePosition ---------------------------------------------------------

ScrollbarSavePosition::ScrollbarSavePosition() {
    register_float_operation("VolumeControl", [this](float v) { VolumeControl(v); });
}

void ScrollbarSavePosition::fields(FieldVisitor& v) {
    field(v, "scrollbar", scrollbar);
    field(v, "SaveName", SaveName);
    field(v, "Valeu", Valeu);
}

void ScrollbarSavePosition::start() {
    if (!scrollbar) throw StepError("no scrollbar set");
    const Store& store = world().store();
    // Without a saved entry the scrollbar starts at its full value, 1; a saved 0.3 puts it back at
    // 0.3.
    float position = store.has_key(SaveName) ? store.get_float(SaveName) : 1.0f;
    // A stored value that is no number at all counts as none saved; one
    // outside 0..1 is held to the scrollbar's range by the scrollbar.
    if (!std::isfinite(position)) position = 1.0f;
    scrollbar->set_value(position);
}

// The argument is ignored and the value is read back from the scrollbar, so what gets saved is
// what the control actually holds. Each SaveName is one store key, so two scrollbars with the same
// name would overwrite each other's position.
void ScrollbarSavePosition::VolumeControl(float) {
    if (!scrollbar) throw StepError("no scrollbar set");
    if (SaveName.empty()) throw StepError("no SaveName set");
    Valeu = scrollbar->value();
    world().store().set_float(SaveName, Valeu);
    // Flushing at once keeps the setting even if the game ends abruptly, at the price of a flush
    // on every call.
    world().store().flush();
}

// --- TargetFrameRate ---------------------------------------------------------------

void TargetFrameRate::fields(FieldVisitor& v) {
    field(v, "target", target);
}

void TargetFrameRate::start() {
    // Waiting for vertical sync would tie the frames to the screen's refresh, so it is turned off
    // and the rate is left to the target applied in update.
    world().service<Display>().set_vsync_count(0);
}

void TargetFrameRate::update() {
    Display& display = world().service<Display>();
    // Compared every frame, so a target changed while running, or a rate set by other code, is
    // corrected at the next update; the setter is called only on a difference.
    if (display.target_frame_rate() != target) display.set_target_frame_rate(target);
}

// --- Links -------------------------------------------------------------------------

Links::Links() {
    // Each link's name appears as the registered operation and again as the key its method hands
    // to open, so a rename must cover both, the content that calls it and the links file.
    register_operation("LinkToVelmora", [this] { LinkToVelmora(); });
    register_operation("LinkToMusicQuillfen", [this] { LinkToMusicQuillfen(); });
    register_operation("LinkToMusicDunraith", [this] { LinkToMusicDunraith(); });
    register_operation("LinkToGooglePlay", [this] { LinkToGooglePlay(); });
    register_operation("LinkToTolvane", [this] { LinkToTolvane(); });
    register_operation("LinkToAshcrest", [this] { LinkToAshcrest(); });
    register_operation("LinkToMorvale2", [this] { LinkToMorvale2(); });
}

void Links::LinkToVelmora() {
    open("LinkToVelmora");
}
void Links::LinkToMusicQuillfen() {
    open("LinkToMusicQuillfen");
}
void Links::LinkToMusicDunraith() {
    open("LinkToMusicDunraith");
}
void Links::LinkToGooglePlay() {
    open("LinkToGooglePlay");
}
void Links::LinkToTolvane() {
    open("LinkToTolvane");
}
void Links::LinkToAshcrest() {
    open("LinkToAshcrest");
}
void Links::LinkToMorvale2() {
    open("LinkToMorvale2");
}

// Looks up the address under the operation's name in a JSON file in the content root. The file is
// read anew on each call, so an edited address takes effect without a restart. An unreadable file,
// invalid JSON and a missing address each end the step with their own message, and nothing is
// opened.
void Links::open(const char* operation) {
    std::string problem;
    const auto text =
        read_file_text(world().content().root() / kFile, limits::kMaxFileBytes, problem);
    if (!text) throw StepError(std::string(kFile) + ": " + problem);
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(*text);
    } catch (const nlohmann::json::exception& e) {
        // Turns the parser's exception into the StepError used for the other failures, with the
        // file name in front.
        throw StepError(std::string(kFile) + ": not valid JSON: " + e.what());
    }
    // A document that is valid JSON but no object, such as a list, is treated like one without the
    // key.
    const auto it = doc.is_object() ? doc.find(operation) : doc.end();
    // The order matters: the end test guards the dereference, and the type test guards get, which
    // would throw on a number. An entry of "" counts as no address.
    if (it == doc.end() || !it->is_string() || it->get<std::string>().empty())
        throw StepError(std::string(kFile) + ": no address for " + operation);
    world().service<Ui>().open_address(it->get<std::string>());
}

}  // namespace gb
