/*
 * Compares heroes and enemies with what was remembered of them at the last build, and derives
 * their poses, sounds and sparks from the difference. A first pass over the objects updates that
 * memory, draws the figures and notes how far each drawn pose departs from the plain one. A second
 * pass draws the other objects and needs those notes to move carried pieces along. Sparks, the
 * clearing of stale memory and the camera follow. Timing runs on the world's clock, so poses and
 * sparks stand still when it does.
 */
#include "app/frame_builder.hpp"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "app/look.hpp"
#include "platform/character/enemy_character.hpp"
#include "platform/character/follow_camera.hpp"
#include "platform/character/hero_character.hpp"
#include "platform/character/pickup.hpp"
#include "platform/engine/object.hpp"
#include "platform/engine/world.hpp"
#include "platform/mesh/mesh_view.hpp"
#include "platform/mesh/shapes.hpp"

namespace gb::app {

namespace {

glm::vec3 to_glm(const Vec3& v) {
    return {v.x, v.y, v.z};
}
glm::vec4 to_glm(const Color& c) {
    return {c.r, c.g, c.b, c.a};
}

// Maps a cube of side 1 around the origin onto the box: each column is an axis times the full
// size, so a half of 1.5 gives a column of length 3.
glm::mat4 box_matrix(const OrientedBox& box) {
    glm::mat4 m(1);
    const glm::vec3 half = to_glm(box.half);
    for (int i = 0; i < 3; ++i) m[i] = glm::vec4(to_glm(box.axes[i]) * (half[i] * 2), 0);
    m[3] = glm::vec4(to_glm(box.center), 1);
    return m;
}

// A box of `size` centred at `center` in a figure's own space.
glm::mat4 part(const glm::mat4& frame, const glm::vec3& center, const glm::vec3& size) {
    return glm::scale(glm::translate(frame, center), size);
}

// A part hanging from `pivot` (a hip or shoulder), turned `degrees` about x.
glm::mat4 limb(const glm::mat4& frame, const glm::vec3& pivot, float degrees, float length,
               const glm::vec3& thickness) {
    // The box is shifted down by half its length after the turn, so its top end stays on the
    // pivot. Negative degrees swing the lower end towards +z, the side the face is on. The y of
    // `thickness` is ignored; `length` takes its place.
    glm::mat4 m = glm::translate(frame, pivot);
    m = glm::rotate(m, glm::radians(degrees), glm::vec3{1, 0, 0});
    return glm::scale(glm::translate(m, {0, -length / 2, 0}), {thickness.x, length, thickness.z});
}

// Mixes towards white and keeps alpha: at 0.75 a channel of 0.4 becomes 0.85.
glm::vec4 flashed(const glm::vec4& colour, float amount) {
    return {glm::mix(glm::vec3(colour), glm::vec3{1, 1, 1}, amount), colour.a};
}

// Alpha is left out of the product, so a darker part does not turn translucent.
glm::vec4 shade(const glm::vec4& colour, float factor) {
    return {glm::vec3(colour) * factor, colour.a};
}

// Starts slowly and speeds up: 0.5 gives 0.25. Input past 1 is held at 1, so a finished fall stays
// finished.
float ease_in(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t;
}

// All three are seconds of game time, measured from the moments kept in FigureState.
constexpr double kFlashSeconds = 0.15;
constexpr double kSwingSeconds = 0.35;
constexpr double kFallSeconds = 0.6;

}  // namespace

// glm's quaternion constructor takes w first, then x, y, z.
glm::mat4 world_matrix(const Object& object) {
    const Quat r = object.rotation();
    const glm::quat q(r.w, r.x, r.y, r.z);
    return glm::scale(glm::translate(glm::mat4(1), to_glm(object.position())) * glm::mat4_cast(q),
                      to_glm(object.lossy_scale()));
}

// Null for a serial not seen yet or already forgotten. The pointer holds only until a later
// build() erases the entry.
const FrameBuilder::FigureState* FrameBuilder::figure(std::uint64_t serial) const {
    auto it = figures_.find(serial);
    return it == figures_.end() ? nullptr : &it->second;
}

// Takes five numbers per spark from noise_, which starts at a fixed value, so the same sequence of
// bursts gives the same sparks. A negative gravity pulls them down.
void FrameBuilder::burst(const glm::vec3& at, const glm::vec4& colour, int count, float speed,
                         float gravity, double now) {
    // The multiplication wraps at 32 bits by design. Dropping the low 8 bits leaves 24, which a
    // float holds exactly, so the result is at least 0 and stays below 1.
    auto unit = [this] {
        noise_ = noise_ * 1664525u + 1013904223u;
        return static_cast<float>(noise_ >> 8) / static_cast<float>(1u << 24);
    };
    for (int i = 0; i < count; ++i) {
        const float angle = unit() * 6.2831853f;
        // Between 0.3 and 1.2, so a spark sets off upwards whatever its angle.
        const float up = 0.3f + unit() * 0.9f;
        const glm::vec3 direction{std::cos(angle), up, std::sin(angle)};
        sparks_.push_back({at, direction * (speed * (0.5f + unit())), colour,
                           0.08f + unit() * 0.1f, now, now + 0.45 + unit() * 0.4, gravity});
    }
}

// The figure's frame: its pose, tipped over backwards while it falls dead,
// sinking once it has lain a while, turned over while it rolls.
glm::mat4 FrameBuilder::pose_of(const Object& object, const FigureState& state, double now) const {
    const Quat r = object.rotation();
    glm::mat4 m = glm::translate(glm::mat4(1), to_glm(object.position())) *
                  glm::mat4_cast(glm::quat(r.w, r.x, r.y, r.z));
    // A negative died_at means the figure has not died.
    if (state.died_at >= 0) {
        const float lying = static_cast<float>(now - state.died_at);
        // Sinking begins 2.5 seconds after death at half a unit per second: after 4.5 seconds the
        // figure is 1 unit down. It comes before the tilt so that it follows the upright axis, not
        // the length of the lying body.
        m = glm::translate(m, {0, -std::max(0.0f, lying - 2.5f) * 0.5f, 0});
        // The tilt pivots on the object's position. At 0.3 seconds, half of the fall, it has
        // reached a quarter of 88 degrees, which is 22.
        m = glm::rotate(m, glm::radians(-88.0f * ease_in(lying / static_cast<float>(kFallSeconds))),
                        glm::vec3{1, 0, 0});
    }
    return m;
}

// The figure's parts are laid out for the box the content sizes characters
// by (0.9 wide, 1.9 high: the hands, helm and armor pieces of the hero are
// placed for it), then scaled to the character's own box.
static constexpr float kFigureWidth = 0.9f;
static constexpr float kFigureHeight = 1.9f;
// Shoulder pivots in figure space. The arms, an enemy's weapons and the pieces in the hero's hands
// all turn about them, so a change here moves them together.
static const glm::vec3 kRightShoulder{0.46f, 1.45f, 0};
static const glm::vec3 kLeftShoulder{-0.46f, 1.45f, 0};

// The wider of x and z scales both, so the figure keeps its proportions seen from above. A box of
// 1.8 x 1.9 x 0.6 gives the scale 2, 1, 2. Without a BoxShape a body of 0.8 x 1.8 x 0.8 is
// assumed.
glm::mat4 FrameBuilder::figure_frame(const Object& object, const FigureState& state, double now) const {
    const BoxShape* body = object.get_component<BoxShape>();
    const glm::vec3 size = body ? to_glm(body->size) : glm::vec3{0.8f, 1.8f, 0.8f};
    const float w = std::max(size.x, size.z);
    return glm::scale(pose_of(object, state, now), {w / kFigureWidth, size.y / kFigureHeight, w / kFigureWidth});
}

// Turns about a pivot of the figure's own space.
static glm::mat4 turned_about(const glm::vec3& pivot, float degrees) {
    glm::mat4 m = glm::translate(glm::mat4(1), pivot);
    m = glm::rotate(m, glm::radians(degrees), glm::vec3{1, 0, 0});
    return glm::translate(m, -pivot);
}

// Reads the walk, swing, block and flash values from `state`, so build() has to update them for
// this frame first.
void FrameBuilder::add_figure(Object& object, FigureState& state, render::DrawList& list, double now) {
    const BoxShape* body = object.get_component<BoxShape>();
    glm::vec4 colour = body ? to_glm(body->colour) : glm::vec4{0.5f, 0.5f, 0.5f, 1};
    if (const MeshView* view = object.get_component<MeshView>()) colour *= to_glm(view->colour);
    const auto* hero = object.get_component<HeroCharacter>();
    const auto* enemy = object.get_component<EnemyCharacter>();
    const glm::mat4 frame = figure_frame(object, state, now);

    const float flash = now < state.flash_until ? 0.75f : 0.0f;
    // Driven by distance and not by time, so the legs stop where the figure stops. A full cycle
    // takes 2π / 2.8, about 2.24 units of walking, and `stride` fades the swing out at rest.
    const float stride = std::sin(state.walked * 2.8f) * 35.0f * state.stride;
    const glm::vec4 legs = flashed(shade(colour, 0.55f), flash);
    const glm::vec4 torso = flashed(colour, flash);
    // A hero has a fixed skin colour; an enemy's is 65% its own colour and 35% a pale tone, so
    // kinds of enemy stay distinguishable.
    const glm::vec4 skin = flashed(hero ? glm::vec4{0.93f, 0.78f, 0.62f, 1}
                                        : glm::vec4(glm::mix(glm::vec3(colour), glm::vec3{0.9f, 0.95f, 0.7f}, 0.35f), 1),
                                   flash);
    // The hip height equals the leg length, so a leg at rest ends at height 0. The other leg gets
    // the opposite angle.
    list.boxes.push_back({limb(frame, {0.2f, 0.88f, 0}, stride, 0.88f, {0.26f, 0, 0.3f}), legs});
    list.boxes.push_back({limb(frame, {-0.2f, 0.88f, 0}, -stride, 0.88f, {0.26f, 0, 0.3f}), legs});
    list.boxes.push_back({part(frame, {0, 1.18f, 0}, {0.72f, 0.66f, 0.42f}), torso});
    // Slightly wider and deeper than the torso, so that it shows around it. It shades the flashed
    // colour and so flashes too.
    list.boxes.push_back({part(frame, {0, 0.9f, 0}, {0.74f, 0.1f, 0.44f}), shade(torso, 0.6f)});  // belt
    list.boxes.push_back({part(frame, {0, 1.68f, 0}, {0.4f, 0.36f, 0.38f}), skin});
    // Eyes, so that the facing reads.
    list.boxes.push_back({part(frame, {0.09f, 1.72f, 0.19f}, {0.07f, 0.05f, 0.02f}), glm::vec4{0.1f, 0.1f, 0.1f, 1}});
    list.boxes.push_back({part(frame, {-0.09f, 1.72f, 0.19f}, {0.07f, 0.05f, 0.02f}), glm::vec4{0.1f, 0.1f, 0.1f, 1}});
    // Arms: the right one swings with a strike, the left one holds the shield up while blocking.
    const float arm_rest = -10 - stride * 0.4f;
    // The swing turns about the same shoulder as the resting angle, so the two angles add up.
    list.boxes.push_back({limb(frame * turned_about(kRightShoulder, state.swing_degrees),
                               kRightShoulder, -arm_rest, 0.52f, {0.17f, 0, 0.2f}), torso});
    list.boxes.push_back({limb(frame * turned_about(kLeftShoulder, state.block_degrees), kLeftShoulder, arm_rest, 0.52f,
                               {0.17f, 0, 0.2f}), torso});

    if (enemy) {
        // Enemies carry their own plain sword and shield.
        const glm::mat4 hand = frame * turned_about(kRightShoulder, state.swing_degrees);
        // Uses the arm's own turn, which keeps the sword in the hand through a swing.
        list.boxes.push_back({part(hand, {0.5f, 0.98f, 0.45f}, {0.08f, 0.06f, 0.95f}), glm::vec4{0.75f, 0.76f, 0.8f, 1}});
        list.boxes.push_back({part(hand, {0.5f, 0.98f, 0.0f}, {0.1f, 0.1f, 0.18f}), glm::vec4{0.35f, 0.25f, 0.15f, 1}});
        list.boxes.push_back({part(frame * turned_about(kLeftShoulder, state.block_degrees), {-0.6f, 1.0f, 0.2f},
                                   {0.1f, 0.7f, 0.55f}), shade(colour, 0.45f)});
    }
    // The first column's length is the body width divided by kFigureWidth, whatever the rotation,
    // so the product below is the width again: a body 0.9 wide gets a radius of 0.74.
    const float w = glm::length(glm::vec3(frame[0]));
    list.shadows.push_back({to_glm(object.position()), 0.6f * w * kFigureWidth + 0.2f, 0.5f});
}

void FrameBuilder::build(World& world, render::DrawList& list) {
    list.clear();
    cues_.clear();
    ++frame_;
    const double now = world.time();
    // A clock that went backwards counts as no time passed, so sparks and strides never run in
    // reverse.
    const float dt = static_cast<float>(std::max(0.0, now - last_time_));
    last_time_ = now;
    const std::vector<Object*> objects = world.objects();

    // Figures first: their state tells how their carried pieces are posed.
    std::unordered_map<const Object*, glm::mat4> carried;  // figure -> (pose x inverse world)
    // The pointers stay valid while figures_ grows, since an unordered_map does not move its
    // elements. Entries are erased only after the second pass has used them.
    std::unordered_map<const Object*, const FigureState*> figure_states;
    for (Object* object : objects) {
        if (object->removed() || !object->active_in_hierarchy() || !drawn_as_figure(*object)) continue;
        // Has to be asked before the next line, which inserts the missing entry.
        const bool first_sight = figures_.find(object->serial()) == figures_.end();
        FigureState& state = figures_[object->serial()];
        const glm::vec3 position = to_glm(object->position());
        const auto* hero = object->get_component<HeroCharacter>();
        const auto* enemy = object->get_component<EnemyCharacter>();
        // Relies on drawn_as_figure() accepting only objects with one of the two components;
        // otherwise `enemy` would be null here.
        const float health = hero ? hero->health : enemy->health;
        const bool dead = hero ? hero->dead() : enemy->dead();
        const int strikes = enemy ? enemy->strikes() : hero->hits_landed();
        // Without these starting values a newcomer would seem to have walked from the origin, and
        // earlier strikes would set off a swing.
        if (first_sight) {
            state.last_position = position;
            state.last_health = health;
            state.strikes = strikes;
            // A new enemy after the level's first frames came from a spawner.
            if (enemy && frame_ > 2) burst(position + glm::vec3{0, 0.8f, 0}, {0.7f, 0.35f, 1, 0.9f}, 18, 2.5f, -1, now);
        }
        const glm::vec3 step = position - state.last_position;
        // Height is left out, so falling or rising does not move the legs.
        const float moved = std::sqrt(step.x * step.x + step.z * step.z);
        state.walked += moved;
        // A standing clock gives dt 0, which must not be divided by.
        const float speed = dt > 0 ? moved / dt : 0;
        // Approaches full stride at 2.5 units per second. At 60 frames a second it closes a sixth
        // of the gap each frame; the cap at 1 keeps a long frame from overshooting.
        state.stride += (std::clamp(speed / 2.5f, 0.0f, 1.0f) - state.stride) * std::min(1.0f, dt * 10);
        // The margin keeps rounding from counting as a hit; healing does not flash.
        if (health < state.last_health - 1e-3f) {
            state.flash_until = now + kFlashSeconds;
            cues_.push_back({hero && hero->blocking ? "block" : "sword_hit", object->position(), false});
            burst(position + glm::vec3{0, 1.1f, 0}, hero ? glm::vec4{0.9f, 0.15f, 0.1f, 1} : glm::vec4{1, 0.85f, 0.35f, 1},
                  10, 3.5f, -9, now);
        }
        state.last_health = health;
        // Taken once, at the first frame seen dead, because the fall and the sinking are timed
        // from it.
        if (dead && state.died_at < 0) {
            state.died_at = now;
            burst(position + glm::vec3{0, 0.3f, 0}, {0.55f, 0.5f, 0.42f, 0.8f}, 14, 1.8f, -3, now);
        }
        const bool attacking = hero && hero->attacking();
        // A swing starts on a changed strike count, on the first attack, or when an attack
        // outlasts the previous swing: one held for a second starts again after about 0.35 and 0.7
        // seconds.
        if (strikes != state.strikes || (attacking && state.swing_started < 0) ||
            (attacking && now - state.swing_started > kSwingSeconds)) {
            state.swing_started = now;
            cues_.push_back({"sword_swing", object->position(), false});
        }
        if (hero && state.walked >= state.next_step) {
            // Counted from the distance reached, so a long frame makes one step sound and not
            // several: at 0.95 walked the next is due at 1.85.
            state.next_step = state.walked + 0.9f;
            cues_.push_back({"step_" + std::to_string(frame_ % 3), object->position(), true});
        }
        state.strikes = strikes;
        // Any value of 1 or more means no swing is under way; 2 stands for none so far.
        const float swing_t = state.swing_started >= 0 ? static_cast<float>((now - state.swing_started) / kSwingSeconds) : 2;
        // Half a sine wave: the arm is raised by 100 degrees after 0.175 seconds and back at rest
        // after 0.35.
        state.swing_degrees = swing_t < 1 ? -100.0f * std::sin(swing_t * 3.14159f) : 0.0f;
        state.block_degrees = hero && hero->blocking ? -70.0f : 0.0f;
        state.last_position = position;
        state.frame_seen = frame_;
        add_figure(*object, state, list, now);
        // Carried pieces: from the plain pose of the figure to the drawn one.
        const glm::mat4 plain = glm::inverse(
            glm::translate(glm::mat4(1), position) *
            glm::mat4_cast(glm::quat(object->rotation().w, object->rotation().x, object->rotation().y, object->rotation().z)));
        // The identity while the figure lives, since both poses are then equal; after death it
        // holds just the fall and the sinking.
        carried[object] = pose_of(*object, state, now) * plain;
        figure_states[object] = &state;
    }

    for (Object* object : objects) {
        if (object->removed() || !object->active_in_hierarchy() || drawn_as_figure(*object)) continue;
        const std::vector<LookBox> boxes = boxes_of(*object);
        if (boxes.empty()) {
            const MeshView* view = object->get_component<MeshView>();
            // An object without look boxes is drawn as its mesh, or not at all if it has none.
            if (view && view->has_mesh())
                list.meshes.push_back({view->shared_mesh(), world_matrix(*object), to_glm(view->colour)});
            continue;
        }
        // Pieces a figure carries move with its fall; what its hands hold moves
        // with their arms, and armor sits on the slimmer figure.
        glm::mat4 carry(1);
        bool armor = false;
        // Climbs to the nearest figure above. `below` ends as that figure's direct child, so the
        // hand and armor names count only on direct children.
        for (const Object* below = object, *up = object->parent(); up; below = up, up = up->parent()) {
            auto it = carried.find(up);
            if (it == carried.end()) continue;
            const FigureState& state = *figure_states.at(up);
            const glm::vec3 k = glm::vec3(glm::length(glm::vec3(figure_frame(*up, state, now)[0])),
                                          glm::length(glm::vec3(figure_frame(*up, state, now)[1])), 1);
            const glm::mat4 own = glm::scale(glm::mat4(1), k);  // figure space to the character's scale
            const glm::mat4 plain_to_figure = glm::inverse(own);
            glm::mat4 hand(1);
            // The pivot is in figure space, so the character's scale is taken off for the turn and
            // put back after it.
            if (below->name() == "SwordHand") hand = own * turned_about(kRightShoulder, state.swing_degrees) * plain_to_figure;
            if (below->name() == "ShieldHand") hand = own * turned_about(kLeftShoulder, state.block_degrees) * plain_to_figure;
            armor = below->name() == "Armor";
            const Quat r = up->rotation();
            const glm::mat4 pose = glm::translate(glm::mat4(1), to_glm(up->position())) *
                                   glm::mat4_cast(glm::quat(r.w, r.x, r.y, r.z));
            // Read from the right: out of the figure's plain pose, turned with the hand, back into
            // the pose, then moved with the fall.
            carry = it->second * pose * hand * glm::inverse(pose);
            break;
        }
        const bool marker = object->compare_tag("DoorExitImage");
        const bool pickup = object->get_component<Pickup>() != nullptr;
        glm::mat4 motion(1);
        if (marker || pickup) {
            // Exit markers and pickups bob and turn, to be seen from afar.
            const glm::vec3 at = to_glm(object->position());
            const float t = static_cast<float>(now);
            // Read from the last line up: move to the origin, turn, move back with the bob. This
            // way the object spins in place and does not circle the world's origin.
            motion = glm::translate(glm::mat4(1), at + glm::vec3{0, 0.25f * std::sin(t * 2.5f), 0});
            motion = glm::rotate(motion, t * 1.5f, glm::vec3{0, 1, 0});
            motion = glm::translate(motion, -at);
            // Uses the position without the bob, so the shadow stays put; a marker's lies 5 units
            // below its centre.
            list.shadows.push_back({{at.x, at.y - (marker ? 5.0f : 0.0f), at.z}, 0.6f, 0.3f});
        }
        for (const LookBox& look : boxes) {
            // The box is placed in the world first, as both `motion` and `carry` work on world
            // positions.
            glm::mat4 model = carry * motion * box_matrix(look.box);
            // Applied inside the box's own space, so each armor box narrows about its own centre
            // and keeps its height.
            if (armor) model = model * glm::scale(glm::mat4(1), {0.55f, 1, 0.55f});
            glm::vec4 colour = to_glm(look.colour);
            if (marker) {
                list.glow_boxes.push_back({model, {glm::vec3(colour) * 1.15f, 0.85f}});
            } else if (colour.a < 0.99f) {
                // Translucent colours go to the glow list; the opaque list takes alpha from 0.99
                // up.
                list.glow_boxes.push_back({model, colour});
            } else {
                list.boxes.push_back({model, colour});
            }
        }
    }

    // Particles move on game time, so they hold still while the clock stands.
    for (Spark& s : sparks_) {
        s.velocity.y += s.gravity * dt;
        s.position += s.velocity * dt;
    }
    // Expired sparks go before drawing, so `life` below stays under 1 and alpha above 0.
    sparks_.erase(std::remove_if(sparks_.begin(), sparks_.end(), [now](const Spark& s) { return now >= s.dies; }),
                  sparks_.end());
    for (const Spark& s : sparks_) {
        const float life = static_cast<float>((now - s.born) / (s.dies - s.born));
        // Shrinks to half size and fades out: halfway through its life a spark has 75% of its size
        // and 50% of its alpha.
        list.particles.push_back({s.position, s.size * (1 - 0.5f * life), {glm::vec3(s.colour), s.colour.a * (1 - life)}});
    }
    // Forget figures that are gone.
    for (auto it = figures_.begin(); it != figures_.end();) {
        // A figure last seen in frame 10 is dropped in frame 13. If it shows up again later, it
        // counts as a first sight.
        it = it->second.frame_seen + 2 < frame_ ? figures_.erase(it) : std::next(it);
    }

    // The view of the follow camera, else one from behind the hero.
    list.camera = render::CameraView{};
    const Object* camera = nullptr;
    for (Object* object : objects) {
        // The first follow camera in the world's order wins.
        if (!object->removed() && object->get_component<FollowCamera>()) {
            camera = object;
            break;
        }
    }
    if (camera) {
        list.camera.eye = to_glm(camera->position());
        // Only the direction matters here, so one step along `forward` is enough.
        list.camera.target = list.camera.eye + to_glm(camera->forward());
    } else if (const Object* hero = world.find_with_tag("Player")) {
        list.camera.target = to_glm(hero->position()) + glm::vec3{0, 1, 0};
        // The offset is along the world's axes and does not turn with the hero. With neither
        // camera nor hero the default view stays.
        list.camera.eye = list.camera.target + glm::vec3{0, 7, -9};
    }
}

}  // namespace gb::app
