// An enemy walks to the hero and is held off walls by the sphere it carries
// at that step (spheres removed, added and resized between steps), follows
// the tag "Player" to another object, and faces the hero at every step.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/character/enemy_character.hpp"
#include "platform/engine/engine_components.hpp"
#include "platform/engine/physics.hpp"
#include "test_support.hpp"

namespace gb {
namespace {

class EnemyTest : public ::testing::Test {
public:  // the table of changes below reaches in
    EnemyTest() {
        // A wall across the way north: its near face at z = 4.7.
        Object& wall = world.create_object("wall");
        wall.set_position({0, 0, 5});
        auto& box = wall.add_component<BoxVolume>();
        box.size = {16, 3, 0.6f};
        box.center = {0, 1.5f, 0};
        hero.set_tag("Player");
        hero.set_position({0, 0, 9});
        enemy.add_component<Body>();
        first = &enemy.add_component<SphereVolume>();
        first->radius = 0.3f;
        auto& e = enemy.add_component<EnemyCharacter>();
        e.sightRange = 50;
        e.attackCooldown = 1e9f;
    }
    void run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / 0.02f); ++i) world.step(0.02f);
    }
    test::ContentFixture fixture{ComponentRegistry{}};
    World& world = fixture.world();
    Object& hero = world.create_object("hero");
    Object& enemy = world.create_object("enemy");
    SphereVolume* first = nullptr;
};

TEST_F(EnemyTest, TheWallHoldsTheEnemyOffByTheSphereItCarriesNow) {
    struct Case {
        const char* change;
        void (*apply)(EnemyTest&);
        float radius;  // the enemy's distance from the wall's face afterwards
    };
    const Case cases[] = {
        {"as placed", [](EnemyTest&) {}, 0.3f},
        {"the sphere grown", [](EnemyTest& t) { t.first->radius = 0.7f; }, 0.7f},
        {"a second sphere added: the first still counts",
         [](EnemyTest& t) { t.enemy.add_component<SphereVolume>().radius = 1.2f; }, 0.7f},
        {"the first removed: the second counts",
         [](EnemyTest& t) { t.world.remove(*t.first); }, 1.2f},
        {"the second removed: the default reach",
         [](EnemyTest& t) {
             t.world.remove(*t.enemy.get_component<SphereVolume>());
             t.first = nullptr;
         },
         0.4f},
        {"a new sphere", [](EnemyTest& t) { t.first = &t.enemy.add_component<SphereVolume>(); },
         0.5f},
        {"the new sphere shrunk", [](EnemyTest& t) { t.first->radius = 0.25f; }, 0.25f},
    };
    for (const Case& c : cases) {
        c.apply(*this);
        run(2);
        EXPECT_NEAR(enemy.position().z, 4.7f - c.radius, 1e-3f) << c.change;
        EXPECT_NEAR(enemy.position().x, 0, 1e-3f) << c.change;
    }
}

TEST_F(EnemyTest, TheEnemyFollowsWhicheverObjectIsTaggedPlayerNow) {
    run(0.5f);
    const float z = enemy.position().z;
    EXPECT_GT(z, 0.5f);  // on its way north
    hero.set_tag("Untagged");
    run(0.5f);
    EXPECT_EQ(enemy.position().z, z);  // no hero: it stands
    Object& other = world.create_object("other");
    other.set_position({-9, 0, enemy.position().z});
    other.set_tag("Player");
    run(0.5f);
    EXPECT_LT(enemy.position().x, -0.5f);  // off west, to the new one
    EXPECT_EQ(enemy.position().z, z);
    other.set_active(false);
    hero.set_tag("Player");
    const float x = enemy.position().x;
    run(0.5f);
    EXPECT_GT(enemy.position().x, x);  // back toward the first
    EXPECT_GT(enemy.position().z, z);
}

// At every step an enemy faces along the level direction to the hero, to the
// bit: walking, held by a wall, standing to strike, and as the hero moves by
// a hair or in depth alone.
TEST_F(EnemyTest, TheEnemyFacesTheHeroAsTheDirectionGivesAtEveryStep) {
    struct Phase {
        const char* what;
        Vec3 hero;  // where the hero stands for the phase
        int steps;
        bool beside = false;  // `hero` is from where the enemy stands
    };
    const float hair = std::nextafter(9.0f, 10.0f);
    const Phase phases[] = {
        {"walking up to the wall", {0, 0, 9}, 100},  // then held there, facing the same way
        {"the hero a hair further", {0, 0, hair}, 5},
        {"the hero back", {0, 0, 9}, 5},
        {"the hero off east", {6, 0, 9}, 40},
        {"the hero on the enemy's side of the wall", {1, 0, 2}, 80},  // close enough to strike
        {"the hero at the enemy's feet, level", {0, 0, 0}, 3},
        // Within reach, so the enemy stands: the two directions differ in depth alone.
        {"the hero beside, ahead", {1, 0, 0.5f}, 3, true},
        {"the hero beside, behind", {1, 0, -0.5f}, 3, true},
        {"the hero behind", {-3, 0, -3}, 60},
    };
    run(0.02f);  // the enemy starts
    for (const Phase& p : phases) {
        hero.set_position(p.beside ? enemy.position() + p.hero : p.hero);
        for (int i = 0; i < p.steps; ++i) {
            Vec3 to_hero = hero.position() - enemy.position();
            to_hero.y = 0;
            const Quat before = enemy.rotation();
            run(0.02f);
            const float distance = length(to_hero);
            const Quat expected = distance < 1e-4f ? before : Quat::look_rotation(to_hero);
            const Quat got = enemy.rotation();
            ASSERT_EQ(std::memcmp(&got, &expected, sizeof(Quat)), 0) << p.what << ", step " << i;
        }
    }
}

}  // namespace
}  // namespace gb
