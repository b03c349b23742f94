// Trigger contacts: a body's volume beginning to overlap a trigger volume is
// reported once to both objects; switching a volume off forgets the contact.

#include <gtest/gtest.h>

#include "platform/engine/physics.hpp"
#include "test_support.hpp"

namespace gb {
namespace {

class Listener : public Component {
    GB_COMPONENT(Listener)
public:
    std::vector<std::string> heard;
    bool remove_self = false;
    void on_trigger_enter(Collider& other) override {
        heard.push_back(other.object().name());
        if (remove_self) world().remove(object());
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    test::ContentFixture fixture{ComponentRegistry{}};
    World& world = fixture.world();

    Object& make_room(const std::string& name, Vec3 at) {
        Object& room = world.create_object(name);
        room.set_position(at);
        auto& volume = room.add_component<BoxVolume>();
        volume.trigger = true;
        volume.size = {10, 4, 10};
        volume.center = {0, 2, 0};
        room.add_component<Listener>();
        return room;
    }
    Object& make_walker(Vec3 at) {
        Object& walker = world.create_object("walker");
        walker.set_position(at);
        walker.add_component<Body>();
        auto& ball = walker.add_component<SphereVolume>();
        ball.radius = 0.5f;
        ball.center = {0, 1, 0};
        walker.add_component<Listener>();
        return walker;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.step(0.02f);
    }
};

TEST_F(PhysicsTest, EnteringIsReportedOnceToBothSides) {
    Object& room = make_room("room", {0, 0, 0});
    Object& walker = make_walker({20, 0, 0});
    frames(3);
    EXPECT_TRUE(room.get_component<Listener>()->heard.empty());
    walker.set_position({4, 0, 0});
    frames(3);
    EXPECT_EQ(room.get_component<Listener>()->heard, (std::vector<std::string>{"walker"}));
    EXPECT_EQ(walker.get_component<Listener>()->heard, (std::vector<std::string>{"room"}));
    walker.set_position({20, 0, 0});
    frames(1);
    walker.set_position({0, 0, 0});
    frames(1);
    EXPECT_EQ(room.get_component<Listener>()->heard.size(), 2u);  // a new entry after leaving
}

TEST_F(PhysicsTest, SwitchingAVolumeOnAgainReportsAnotherEntry) {
    Object& room = make_room("room", {0, 0, 0});
    make_walker({0, 0, 0});
    frames(2);
    auto* volume = room.get_component<BoxVolume>();
    volume->set_enabled(false);
    frames(2);
    EXPECT_EQ(room.get_component<Listener>()->heard.size(), 1u);
    volume->set_enabled(true);
    frames(2);
    EXPECT_EQ(room.get_component<Listener>()->heard.size(), 2u);
    room.set_active(false);
    frames(1);
    room.set_active(true);
    frames(1);
    EXPECT_EQ(room.get_component<Listener>()->heard.size(), 3u);
}

TEST_F(PhysicsTest, OnlyBodiesMeetTriggers) {
    Object& room = make_room("room", {0, 0, 0});
    Object& crate = world.create_object("crate");
    crate.add_component<BoxVolume>();                    // solid, not a body
    Object& other_room = make_room("other", {2, 0, 0});  // triggers do not meet triggers
    frames(3);
    EXPECT_TRUE(room.get_component<Listener>()->heard.empty());
    EXPECT_TRUE(other_room.get_component<Listener>()->heard.empty());
    EXPECT_EQ(world.service<Physics>().overlap_sphere({0, 0.5f, 0}, 0.2f).size(), 1u);
    EXPECT_EQ(world.service<Physics>().overlap_sphere({0, 0.5f, 0}, 0.2f, true).size(), 3u);
}

TEST_F(PhysicsTest, RemovingItselfOnEntryIsSafe) {
    Object& room = make_room("room", {0, 0, 0});
    room.get_component<Listener>()->remove_self = true;
    Object& walker = make_walker({0, 0, 0});
    Ref<Object> room_ref = room.ref();
    frames(3);
    EXPECT_FALSE(room_ref);
    EXPECT_EQ(walker.get_component<Listener>()->heard, (std::vector<std::string>{"room"}));
    EXPECT_TRUE(world.error_reports().empty());
}

// Whether a volume belongs to a body is kept between steps; a body added or
// removed above it, or a move under another parent, must be seen.
TEST_F(PhysicsTest, BodiesAddedRemovedOrReparentedLaterAreSeen) {
    Object& room = make_room("room", {0, 0, 0});
    auto& heard = room.get_component<Listener>()->heard;
    Object& cart = world.create_object("cart");
    Object& load = world.create_object("load", &cart);
    auto& ball = load.add_component<SphereVolume>();
    ball.radius = 0.5f;
    ball.center = {0, 1, 0};
    frames(3);
    EXPECT_TRUE(heard.empty()) << "no body yet";

    cart.add_component<Body>();
    frames(3);
    EXPECT_EQ(heard, (std::vector<std::string>{"load"})) << "a body on the parent";

    world.remove(*cart.get_component<Body>());
    load.set_position({30, 0, 0});
    frames(3);
    load.set_position({0, 0, 0});
    frames(3);
    EXPECT_EQ(heard.size(), 1u) << "the body is gone";

    Object& walker = make_walker({40, 0, 0});
    load.set_position({30, 0, 0});
    frames(3);
    load.set_parent(&walker);
    load.set_position({0, 0, 0});
    frames(3);
    EXPECT_EQ(heard, (std::vector<std::string>{"load", "load"})) << "under another body";
}

}  // namespace
}  // namespace gb
