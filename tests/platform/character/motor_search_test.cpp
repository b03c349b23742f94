// A move that meets only the obstacles the physics' grid lists near its way
// ends where a move meeting every obstacle in turn ends, to the bit: over
// generated levels, characters and moves, with obstacles moved, switched
// off and on, added and removed between moves and between frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "platform/character/motor.hpp"
#include "platform/engine/engine_components.hpp"
#include "platform/engine/physics.hpp"
#include "test_support.hpp"

namespace gb {
namespace {

bool same_bits(const Vec3& a, const Vec3& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class LevelMaker {
public:
    LevelMaker(World& world, unsigned seed, float extent, float scale)
        : world_(world), random_(seed), extent_(extent), scale_(scale) {}

    float uniform(float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(random_);
    }
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    bool chance(float p) { return uniform(0, 1) < p; }
    Vec3 spot() { return {uniform(-extent_, extent_), 0, uniform(-extent_, extent_)}; }

    // One volume of a kind drawn from the level's mixture: most block, some
    // do not (triggers, bodies), some sit in trees or on a character.
    Object& volume(const std::vector<Object*>& characters) {
        Object* parent = nullptr;
        const int kind = pick(12);
        if (kind == 10 && !made_.empty())
            parent = made_[static_cast<std::size_t>(pick(static_cast<int>(made_.size())))];
        if (kind == 11 && !characters.empty())
            parent =
                characters[static_cast<std::size_t>(pick(static_cast<int>(characters.size())))];
        Object& o = world_.create_object("volume", parent);
        o.set_position(parent ? parent->position() + Vec3{uniform(-2, 2), 0, uniform(-2, 2)}
                              : spot());
        const float yaw = chance(0.4f) ? 90.0f * static_cast<float>(pick(4)) : uniform(-180, 180);
        const bool tilted = kind == 3;
        o.set_rotation(
            Quat::from_euler({tilted ? uniform(-40, 40) : 0, yaw, tilted ? uniform(-40, 40) : 0}));
        if (kind == 10 && chance(0.5f)) o.set_local_scale({uniform(0.5f, 2), 1, uniform(0.5f, 2)});
        if (kind == 4 || kind == 5) {
            auto& ball = o.add_component<SphereVolume>();
            ball.radius = uniform(0.1f, 3) * scale_;
            if (kind == 5 && chance(0.2f)) ball.radius = -ball.radius;  // broken content
            ball.center = {0, uniform(-0.5f, 2), 0};
        } else {
            auto& box = o.add_component<BoxVolume>();
            box.size = {uniform(0.05f, 6) * scale_, uniform(0.2f, 4), uniform(0.05f, 6) * scale_};
            // Long walls and floors, except among posts, where all are small
            // so that the grid's cells are small too.
            const bool posts = scale_ < 0.2f;
            if (kind == 1 && !posts) box.size.x = uniform(10, 40);
            if (kind == 2 && !posts) box.size = {uniform(80, 300), 0.3f, uniform(80, 300)};
            box.center = {0, uniform(-1, 3), 0};  // some above the characters' heads
            box.trigger = kind == 6;
        }
        if (kind == 7) o.add_component<Body>();  // a volume that moves: never an obstacle
        if (kind == 8 && chance(0.05f)) o.set_position({NAN, 0, 0});  // broken content
        made_.push_back(&o);
        return o;
    }

    Object& character() {
        Object& o = world_.create_object("walker");
        o.set_position(spot());
        o.add_component<Body>();
        o.add_component<SphereVolume>().radius = uniform(0.2f, 1.2f);
        return o;
    }

    // A move of a size drawn from a table: none, a small step, a stride, a
    // run across the level, straight along an axis.
    Vec3 move() {
        const float angle = uniform(-3.1416f, 3.1416f);
        float length = 0;
        switch (pick(6)) {
            case 0:
                length = 0;
                break;
            case 1:
                length = uniform(0.001f, 0.2f);
                break;
            case 2:
                length = uniform(0.2f, 3);
                break;
            case 3:
                length = uniform(3, extent_ * 1.5f);
                break;
            case 4:
                return {chance(0.5f) ? uniform(-4, 4) : 0, 0, 0};
            default:
                return {0, uniform(-1, 1), uniform(-4, 4)};  // the height part is left out
        }
        return {std::cos(angle) * length, 0, std::sin(angle) * length};
    }

    std::vector<Object*>& made() { return made_; }

private:
    World& world_;
    std::mt19937 random_;
    float extent_;
    float scale_;  // of the obstacles' footprints (below 0.2: posts only)
    std::vector<Object*> made_;
};

constexpr int kCharacters = 6;

struct Tally {
    int moves = 0, among_many = 0, pushed_far = 0, with_grid = 0;
};

// Runs one generated level and compares every move both ways.
void compare_moves(unsigned seed, int obstacles, float extent, float scale, Tally& tally) {
    test::ContentFixture fixture{ComponentRegistry{}};
    World& world = fixture.world();
    LevelMaker make(world, seed, extent, scale);
    std::vector<Object*> characters;
    for (int i = 0; i < kCharacters; ++i) characters.push_back(&make.character());
    for (int i = 0; i < obstacles; ++i) make.volume(characters);
    for (int round = 0; round < 30; ++round) {
        if (make.chance(0.7f)) world.step(0.02f);  // a new frame: the list is taken again
        // Changes between moves, inside a frame or between frames.
        for (int change = make.chance(0.4f) ? 1 + make.pick(3) : 0; change > 0; --change) {
            auto& made = make.made();
            if (made.empty()) break;
            Object& o = *made[static_cast<std::size_t>(make.pick(static_cast<int>(made.size())))];
            switch (make.pick(5)) {
                case 0:
                    o.set_position(o.position() +
                                   Vec3{make.uniform(-0.3f, 0.3f), 0, make.uniform(-0.3f, 0.3f)});
                    break;
                case 1:
                    o.set_position(make.spot());
                    break;
                case 2:
                    for (const auto& c : o.components())
                        if (auto* v = dynamic_cast<Collider*>(c.get()))
                            v->set_enabled(!v->enabled());
                    break;
                case 3:
                    make.volume(characters);
                    break;
                default:
                    if (o.parent() == nullptr && o.children().empty()) {
                        world.remove(o);
                        made.erase(std::find(made.begin(), made.end(), &o));
                    }
                    break;
            }
        }
        Physics& physics = world.service<Physics>();
        const std::size_t listed = physics.obstacles().size();
        for (Object* c : characters) {
            const float radius = c->get_component<SphereVolume>()->radius;
            // Now and then placed anew, as a spawn does: perhaps inside an
            // obstacle, to be pushed far out of it.
            if (make.chance(0.15f)) c->set_position(make.spot());
            const Vec3 delta = make.move();
            const Vec3 before = c->position();
            // Either one first: neither may leave anything behind for the other.
            const bool near_first = make.chance(0.5f);
            const ObstacleSearch first = near_first ? ObstacleSearch::Near : ObstacleSearch::Every;
            const ObstacleSearch second = near_first ? ObstacleSearch::Every : ObstacleSearch::Near;
            const Vec3 went_first = move_character(world, *c, delta, radius, first);
            const Vec3 end_first = c->position();
            c->set_position(before);
            const Vec3 went_second = move_character(world, *c, delta, radius, second);
            const Vec3 end_second = c->position();
            ASSERT_TRUE(same_bits(end_first, end_second) && same_bits(went_first, went_second))
                << "seed " << seed << " round " << round << " from (" << before.x << ", "
                << before.z << ") by (" << delta.x << ", " << delta.z << ") radius " << radius
                << ": near ends at (" << (near_first ? end_first : end_second).x << ", "
                << (near_first ? end_first : end_second).z << "), the plain scan at ("
                << (near_first ? end_second : end_first).x << ", "
                << (near_first ? end_second : end_first).z << ")";
            ++tally.moves;
            if (listed >= 100) ++tally.among_many;
            const Vec3 straight = before + Vec3{delta.x, 0, delta.z};
            if (std::hypot(end_first.x - straight.x, end_first.z - straight.z) > 2 * radius)
                ++tally.pushed_far;
        }
        // Whether the grid answered these moves (moves change no obstacle).
        if (listed >= 100 && physics.obstacle_grid_ready()) tally.with_grid += kCharacters;
    }
}

TEST(MotorSearch, MovesThroughTheGridEndWhereTheyEndMeetingEveryObstacle) {
    struct Level {
        int obstacles;
        float extent;  // half the level's side
        float scale;   // of the obstacles' footprints (below 0.2: posts only)
    };
    // Around the size where the grid starts to be asked, sparse and crowded,
    // walls and posts.
    const Level levels[] = {{0, 10, 1},   {3, 5, 1},    {47, 15, 1},    {48, 15, 1},
                            {49, 15, 1},  {120, 8, 1},  {120, 40, 1},   {300, 30, 1},
                            {300, 80, 1}, {600, 25, 1}, {200, 6, 0.1f}, {400, 12, 0.05f}};
    Tally tally;
    unsigned seed = 1;
    for (const Level& level : levels) {
        for (int repeat = 0; repeat < 8; ++repeat, ++seed) {
            compare_moves(seed, level.obstacles, level.extent, level.scale, tally);
            if (testing::Test::HasFatalFailure()) return;
        }
    }
    // The table reaches what it is meant to: many moves among many
    // obstacles, and pushes that carry characters far off their way.
    EXPECT_GT(tally.among_many, tally.moves / 4);
    EXPECT_GT(tally.with_grid, tally.among_many / 3);
    EXPECT_GT(tally.pushed_far, tally.moves / 50) << tally.pushed_far << " of " << tally.moves;
}

}  // namespace
}  // namespace gb
