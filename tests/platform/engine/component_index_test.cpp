// The kept list of objects carrying a component type follows every change
// of components and objects, in creation order, as a walk would find them.

#include <gtest/gtest.h>

#include <functional>

#include "platform/engine/component_index.hpp"
#include "test_support.hpp"

namespace gb {
namespace {

class Marker : public Component {
    GB_COMPONENT(Marker)
};

// Found as a Marker too, as get_component<Marker> finds it.
class SpecialMarker : public Marker {
    GB_COMPONENT(SpecialMarker)
};

class Other : public Component {
    GB_COMPONENT(Other)
};

ComponentRegistry registry() {
    ComponentRegistry r;
    r.add<Marker>();
    r.add<SpecialMarker>();
    r.add<Other>();
    return r;
}

using Entries = std::vector<std::pair<Object*, Marker*>>;

Entries listed(ComponentIndex<Marker>& index) {
    Entries out;
    for (const auto& e : index.entries()) out.emplace_back(e.object, e.component);
    return out;
}

// What a walk over every object with get_component finds.
Entries walked(World& world) {
    Entries out;
    for (Object* o : world.objects()) {
        if (Marker* m = o->get_component<Marker>()) out.emplace_back(o, m);
    }
    return out;
}

TEST(ComponentIndexTest, FollowsComponentsAndObjectsAsAWalkFindsThem) {
    test::ContentFixture fixture{registry()};
    fixture.write_template("Marked", {{"name", "Marked"},
                                      {"components", {{{"type", "Other"}}}},
                                      {"children",
                                       {{{"name", "Inner"},
                                         {"components", {{{"type", "SpecialMarker"}}}}}}}});
    World& world = fixture.world();
    Object& a = world.create_object("a");
    Object& b = world.create_object("b");
    Object& c = world.create_object("c");
    Marker& on_c = c.add_component<Marker>();
    c.add_component<SpecialMarker>();  // a second one: the first is the one found
    a.add_component<Other>();
    ComponentIndex<Marker> index(world);
    EXPECT_EQ(listed(index), (Entries{{&c, &on_c}}));

    Marker* on_b = nullptr;
    Object* placed = nullptr;
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"a component attached to an earlier object",
         [&] { on_b = &b.add_component<SpecialMarker>(); }},
        {"an object created without components", [&] { world.create_object("d"); }},
        {"a template placed", [&] { placed = &world.place("Marked"); }},
        {"a component removed (at the end of the frame)",
         [&] {
             world.remove(on_c);
             world.step(0.01f);
         }},
        {"an object removed", [&] {
             world.remove(b);
             world.step(0.01f);
         }},
        {"a parent removed with its children", [&] {
             world.remove(*placed);
             world.step(0.01f);
         }},
    };
    for (const auto& [what, change] : changes) {
        change();
        EXPECT_EQ(listed(index), walked(world)) << what;
    }
    ASSERT_NE(on_b, nullptr);
    // Placed and taken away again, b gone, c's first Marker gone: only c's second is left.
    ASSERT_EQ(listed(index).size(), 1u);
    EXPECT_EQ(listed(index)[0].first, &c);
    EXPECT_EQ(listed(index)[0].second->type_name(), "SpecialMarker");
}

TEST(ComponentIndexTest, KeepsInactiveObjectsForTheCallerToSkip) {
    test::ContentFixture fixture{registry()};
    World& world = fixture.world();
    Object& a = world.create_object("a");
    a.add_component<Marker>();
    ComponentIndex<Marker> index(world);
    a.set_active(false);
    ASSERT_EQ(index.entries().size(), 1u);
    EXPECT_FALSE(index.entries()[0].object->active_in_hierarchy());
}

}  // namespace
}  // namespace gb
