// The obstacles the physics hands characters, kept from frame to frame while
// they stay as they were, against a plain reckoning over every volume; and
// the grid over them, against a plain footprint test. Random worlds: volumes
// moved, turned, resized, switched off and on, made triggers and solids,
// put on bodies and taken off them, made and removed, with several takes in
// one frame and frames with nothing changed.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "platform/engine/physics.hpp"
#include "test_support.hpp"

namespace gb {
namespace {

bool on_a_body(const Collider& c) {
    for (const Object* o = &c.object(); o; o = o->parent())
        if (o->get_component<Body>()) return true;
    return false;
}

// Whether the footprints meet, in doubles, halves taken at their size.
bool meets(const OrientedBox& entry, const OrientedBox& area) {
    return std::abs(static_cast<double>(entry.center.x) - area.center.x) <=
               std::abs(static_cast<double>(entry.half.x)) + area.half.x &&
           std::abs(static_cast<double>(entry.center.z) - area.center.z) <=
               std::abs(static_cast<double>(entry.half.z)) + area.half.z;
}

TEST(ObstacleList, MatchesAPlainReckoningAsVolumesChange) {
    int checks = 0, kept_checks = 0, grid_answers = 0, met = 0;
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        test::ContentFixture fixture{ComponentRegistry{}};
        World& world = fixture.world();
        Physics& physics = world.service<Physics>();
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> coordinate(-30, 30), unit(0, 1);
        const auto pick = [&](std::size_t n) {
            return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
        };
        std::vector<Object*> objects;
        const auto make = [&] {
            Object* parent = objects.empty() || pick(4) ? nullptr : objects[pick(objects.size())];
            Object& o = world.create_object("v", parent);
            o.set_position({coordinate(rng), 0, coordinate(rng)});
            if (pick(3)) {
                o.add_component<BoxVolume>().size = {0.2f + unit(rng) * 4, 2, 0.2f + unit(rng) * 4};
            } else {
                o.add_component<SphereVolume>().radius = 0.2f + unit(rng);
            }
            if (pick(8) == 0) o.add_component<Body>();
            objects.push_back(&o);
        };
        for (int i = 0; i < 70; ++i) make();  // enough for the grid to be asked
        std::vector<Physics::Obstacle> last;
        for (int round = 0; round < 160; ++round) {
            // Quiet rounds: nothing changes, so the list is kept.
            const int changes = pick(3) == 0 ? 0 : static_cast<int>(1 + pick(3));
            for (int n = 0; n < changes; ++n) {
                Object* o = objects[pick(objects.size())];
                Collider* c = o->get_component<Collider>();
                switch (pick(11)) {
                    case 0: o->set_position({coordinate(rng), 0, coordinate(rng)}); break;
                    case 1: o->set_rotation(Quat::from_euler({0, coordinate(rng) * 6, 0})); break;
                    case 2:
                        if (auto* box = o->get_component<BoxVolume>()) box->size.x = 0.2f + unit(rng) * 4;
                        break;
                    case 3:
                        if (c) c->center = {unit(rng), 0, unit(rng)};
                        break;
                    case 4:
                        if (c) c->trigger = !c->trigger;
                        break;
                    case 5:
                        if (c) c->set_enabled(!c->enabled());
                        break;
                    case 6: o->set_active(!o->active_self()); break;
                    case 7:
                        if (auto* body = o->get_component<Body>()) {
                            world.remove(*body);
                        } else {
                            o->add_component<Body>();
                        }
                        break;
                    case 8: make(); break;
                    case 9: {
                        Object* parent = pick(2) ? nullptr : objects[pick(objects.size())];
                        bool loop = false;
                        for (Object* p = parent; p; p = p->parent()) loop = loop || p == o;
                        if (!loop) o->set_parent(parent);
                        break;
                    }
                    default:
                        if (objects.size() > 40) world.remove(*o);
                        break;
                }
            }
            world.step(0.02f);  // the list is taken once a frame
            test::forget_gone(objects, world);  // before the looks below move one
            // Two looks in some frames: between them a volume moves and one
            // is switched, which takes the list again within the frame.
            const int looks = pick(4) == 0 ? 2 : 1;
            for (int look = 0; look < looks; ++look) {
                if (look == 1) {
                    objects[pick(objects.size())]->set_position({coordinate(rng), 0, coordinate(rng)});
                    // One taking part switched off: the set of volumes changes.
                    const std::vector<Collider*>& taking_part = physics.colliders();
                    if (!taking_part.empty()) taking_part[pick(taking_part.size())]->set_enabled(false);
                }
                // The physics is asked first or last: either it is the first
                // to read the shapes and transforms changed since the last
                // look, or the volumes have worked out their new shapes already.
                const bool physics_first = pick(2) == 0;
                std::vector<Physics::Obstacle> got;
                if (physics_first) got = physics.obstacles();
                std::vector<Physics::Obstacle> expected;
                for (Collider* c : physics.colliders()) {
                    if (!c->trigger && !on_a_body(*c)) expected.push_back({c, c->bounds()});
                }
                if (!physics_first) got = physics.obstacles();
                ASSERT_EQ(got.size(), expected.size()) << "seed " << seed << ", round " << round;
                for (std::size_t i = 0; i < got.size(); ++i) {
                    ASSERT_EQ(got[i].collider, expected[i].collider) << "seed " << seed << ", round " << round;
                    ASSERT_EQ(std::memcmp(&got[i].bounds, &expected[i].bounds, sizeof(OrientedBox)), 0)
                        << "seed " << seed << ", round " << round << ", obstacle " << i;
                }
                ++checks;
                kept_checks += changes == 0 && look == 0 ? 1 : 0;
                // The grid, asked as often as a crowd of movers asks it.
                for (int ask = 0; ask < 6; ++ask) {
                    if (!physics.obstacle_grid_ready()) continue;
                    ++grid_answers;
                    OrientedBox area;
                    area.center = {coordinate(rng), 0, coordinate(rng)};
                    area.half = {unit(rng) * 6, 1, unit(rng) * 6};
                    const std::span<const std::uint32_t> near = physics.obstacles_near(area);
                    std::vector<bool> listed(got.size(), false);
                    for (const std::uint32_t i : near) {
                        ASSERT_LT(i, got.size());
                        listed[i] = true;
                    }
                    for (std::size_t i = 0; i < got.size(); ++i) {
                        if (meets(got[i].bounds, area)) {
                            ASSERT_TRUE(listed[i]) << "seed " << seed << ", round " << round << ", obstacle " << i;
                            ++met;
                        }
                    }
                }
            }
        }
    }
    // The table reaches what it means to.
    EXPECT_GT(checks, 1000);
    EXPECT_GT(kept_checks, 200);
    EXPECT_GT(grid_answers, 1500);
    EXPECT_GT(met, 500);
}

}  // namespace
}  // namespace gb
