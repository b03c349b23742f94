// What the frame builder makes of a level: its boxes and ground, the follow
// camera's view, and figures that flash when hit and fall when dead.

#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "app/frame_builder.hpp"
#include "app/level_run.hpp"
#include "app/session.hpp"
#include "platform/character/enemy_character.hpp"
#include "platform/engine/object.hpp"
#include "platform/engine/store.hpp"
#include "platform/mesh/mesh.hpp"

namespace gb::app {
namespace {

class FrameBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        session_ = std::make_unique<Session>(content_root(""), std::make_unique<MemoryStore>(), 5);
        ASSERT_TRUE(open_level(*session_, "Level1.1"));
        step(3);
    }
    void step(int frames) {
        for (int i = 0; i < frames; ++i) session_->world().step(1.0f / 30.0f);
    }
    World& world() { return session_->world(); }

    // The boxes of the draw list within `radius` (across the ground) of `at`.
    std::vector<render::BoxInstance> boxes_near(const Vec3& at, float radius) const {
        std::vector<render::BoxInstance> out;
        for (const auto& box : list_.boxes) {
            const glm::vec3 c(box.model[3]);
            if (glm::distance(glm::vec2(c.x, c.z), glm::vec2(at.x, at.z)) < radius) out.push_back(box);
        }
        return out;
    }

    std::unique_ptr<Session> session_;
    FrameBuilder builder_;
    render::DrawList list_;
};

TEST_F(FrameBuilderTest, TheLevelGivesBoxesAGroundMeshAndTheFollowCamerasView) {
    builder_.build(world(), list_);
    EXPECT_GT(list_.boxes.size(), 50u);
    ASSERT_GE(list_.meshes.size(), 1u);
    EXPECT_GT(list_.meshes[0].mesh->vertices().size(), 1000u);  // the ground grid
    const Object* camera = world().find("Camera");
    ASSERT_NE(camera, nullptr);
    const Vec3 eye = camera->position();
    EXPECT_FLOAT_EQ(list_.camera.eye.x, eye.x);
    EXPECT_FLOAT_EQ(list_.camera.eye.z, eye.z);
    // The camera looks at the hero, who stands on a blob shadow.
    const Object* hero = world().find_with_tag("Player");
    ASSERT_NE(hero, nullptr);
    const glm::vec3 to_hero = glm::normalize(glm::vec3(hero->position().x, hero->position().y + 1,
                                                       hero->position().z) - list_.camera.eye);
    EXPECT_GT(glm::dot(to_hero, glm::normalize(list_.camera.target - list_.camera.eye)), 0.99f);
    ASSERT_FALSE(list_.shadows.empty());
    // The hero's figure: more parts than its one collision box, none far above
    // its height but the goal arrow's shaft and tip floating over its head.
    const auto parts = boxes_near(hero->position(), 1.2f);
    EXPECT_GE(parts.size(), 8u);
    int above = 0;
    for (const auto& part : parts) {
        if (part.model[3].y < 2.1f) continue;
        ++above;
        EXPECT_NEAR(part.model[3].y, hero->position().y + 2.6f, 0.05f);
    }
    EXPECT_LE(above, 2);
}

TEST_F(FrameBuilderTest, AnEnemyFlashesWhenHitThenFallsAndSparksFly) {
    Object& enemy = world().place("AI/E0", Pose{{20, 0, 20}, {}});
    step(1);
    builder_.build(world(), list_);
    auto highest = [&] {
        float top = -1;
        for (const auto& part : boxes_near(enemy.position(), 1.0f)) top = std::max(top, part.model[3].y);
        return top;
    };
    auto whitest = [&] {
        float most = 0;
        for (const auto& part : boxes_near(enemy.position(), 1.0f))
            most = std::max(most, std::min({part.colour.r, part.colour.g, part.colour.b}));
        return most;
    };
    const float standing = highest();
    EXPECT_GT(standing, 1.2f);
    EXPECT_LT(whitest(), 0.8f);
    const std::size_t sparks_before = list_.particles.size();

    auto* character = enemy.get_component<EnemyCharacter>();
    ASSERT_NE(character, nullptr);
    character->take_damage(5, nullptr);
    step(1);
    builder_.build(world(), list_);
    EXPECT_GT(whitest(), 0.85f);  // the hit flash
    EXPECT_GT(list_.particles.size(), sparks_before);
    step(10);  // past the flash
    builder_.build(world(), list_);
    EXPECT_LT(whitest(), 0.8f);

    character->take_damage(1000, nullptr);
    step(1);
    builder_.build(world(), list_);
    step(30);  // a second: the fall is over
    builder_.build(world(), list_);
    EXPECT_LT(highest(), 0.6f);
}

}  // namespace
}  // namespace gb::app
