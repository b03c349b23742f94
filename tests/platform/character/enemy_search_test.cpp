// The nearest-enemy search against a plain walk over every object, in
// random worlds: enemies made (at the places of removed ones too, so
// addresses come back), removed, switched off and on, retagged, moved, and
// the list of handles cleared or cut from outside now and then.

#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "platform/character/turning.hpp"
#include "platform/engine/pool.hpp"
#include "platform/engine/world.hpp"
#include "test_support.hpp"

namespace gb {
namespace {

TEST(EnemySearch, FindsWhatAPlainWalkFindsAsEnemiesComeAndGo) {
    const char* const tags[] = {"Enemy", "Enemy", "Untagged", "Player", "Enemy2"};
    int rounds_with_enemies = 0, handles_made_again = 0;
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
        test::ContentFixture fixture{ComponentRegistry{}};
        World& world = fixture.world();
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> coordinate(-20, 20);
        const auto pick = [&](std::size_t n) {
            return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
        };
        std::vector<Object*> objects;
        std::vector<Ref<Object>> gos;
        Ref<Object> closest;
        EnemySearchMemo memo;
        for (int round = 0; round < 150; ++round) {
            for (int n = 0; n < 6; ++n) {
                switch (objects.empty() ? 0 : pick(6)) {
                    case 0: {
                        Object& o = world.create_object("e");
                        o.set_tag(tags[pick(std::size(tags))]);
                        o.set_position({coordinate(rng), 0, coordinate(rng)});
                        objects.push_back(&o);
                        break;
                    }
                    case 1: world.remove(*objects[pick(objects.size())]); break;
                    case 2: {
                        Object* o = objects[pick(objects.size())];
                        o->set_active(!o->active_self());
                        break;
                    }
                    case 3: objects[pick(objects.size())]->set_tag(tags[pick(std::size(tags))]); break;
                    default:  // ties at equal distances now and then
                        objects[pick(objects.size())]->set_position(
                            pick(4) ? Vec3{coordinate(rng), 0, coordinate(rng)} : Vec3{3, 0, 4});
                        break;
                }
            }
            if (pick(10) == 0) gos.clear();
            if (pick(10) == 0 && !gos.empty()) gos.pop_back();
            const Vec3 from = pick(4) ? Vec3{coordinate(rng), 0, coordinate(rng)} : Vec3{};
            const Object* before = closest.get();
            std::vector<Ref<Object>> kept = gos;
            find_closest_enemy(world, from, gos, closest, memo);

            std::vector<Object*> expected;
            float best = std::numeric_limits<float>::infinity();
            const Object* nearest = nullptr;
            for (Object* o : world.objects()) {
                if (!o->active_in_hierarchy() || o->removed() || !o->compare_tag("Enemy")) continue;
                expected.push_back(o);
                const Vec3 d = o->position() - from;
                if (dot(d, d) < best) {
                    best = dot(d, d);
                    nearest = o;
                }
            }
            ASSERT_EQ(gos.size(), expected.size()) << "seed " << seed << ", round " << round;
            for (std::size_t i = 0; i < gos.size(); ++i) {
                ASSERT_EQ(gos[i].get(), expected[i]) << "seed " << seed << ", round " << round;
                if (i < kept.size() && kept[i].get() != expected[i]) ++handles_made_again;
            }
            ASSERT_EQ(closest.get(), nearest ? nearest : before) << "seed " << seed << ", round " << round;
            rounds_with_enemies += expected.empty() ? 0 : 1;
            world.step(0.01f);  // removals take effect
            test::forget_gone(objects, world);
        }
    }
    EXPECT_GT(rounds_with_enemies, 1000);
    EXPECT_GT(handles_made_again, 500);
}

// A handle let go of from outside no longer holds its object's memory, so
// a destroyed enemy's address can come back for the next one made: the
// search must then make a handle to the new one.
TEST(EnemySearch, AnAddressThatComesBackForANewEnemyGetsAHandleToIt) {
    // Built with AddressSanitizer, objects come from the heap, which holds
    // freed memory back so that addresses do not come back soon.
    if (!detail::kPooled) GTEST_SKIP() << "freed addresses are not taken again in this build";
    test::ContentFixture fixture{ComponentRegistry{}};
    World& world = fixture.world();
    Object& near = world.create_object("near");
    near.set_tag("Enemy");
    Object* far = &world.create_object("far");
    far->set_tag("Enemy");
    far->set_position({50, 0, 0});
    std::vector<Ref<Object>> gos;
    Ref<Object> closest;
    EnemySearchMemo memo;
    find_closest_enemy(world, {}, gos, closest, memo);
    ASSERT_EQ(gos.size(), 2u);
    const Object* old_address = far;
    gos[1] = Ref<Object>();  // let go, keeping the list's length
    world.remove(*far);
    world.step(0.01f);  // the removal takes effect and frees the object
    // Objects made until one takes the old address; the others are not enemies.
    Object* again = nullptr;
    for (int i = 0; i < 64 && !again; ++i) {
        Object& made = world.create_object("made");
        if (&made == old_address) again = &made;
    }
    ASSERT_NE(again, nullptr) << "no new object took the freed address";
    again->set_tag("Enemy");
    find_closest_enemy(world, {}, gos, closest, memo);
    ASSERT_EQ(gos.size(), 2u);
    EXPECT_EQ(gos[1].get(), again);
}

}  // namespace
}  // namespace gb
