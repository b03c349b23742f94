// Content files: templates and scenes read from JSON, fields set by name,
// references by path, clear errors for broken files, paths kept inside the
// content root.

#include <gtest/gtest.h>

#include "platform/engine/fields.hpp"
#include "test_support.hpp"

namespace gb {
namespace {

using nlohmann::json;

enum class Material : std::int32_t { None, Board, Wood };
// A name's place in this table is its value in Material, so both must keep the same order: Wood is
// 2.
constexpr std::string_view kMaterialNames[] = {"None", "Board", "Wood"};
// The argument has no name because only its type counts: it selects this overload for Material.
std::span<const std::string_view> enum_members(Material) {
    return kMaterialNames;
}

// A plain record, not a component: it has the same kind of fields() but overrides nothing. Errors
// inside it carry its place in the list, as in slots[1].exit.
struct Slot {
    Material material = Material::None;
    bool exit = false;
    std::vector<std::int32_t> counts;
    void fields(FieldVisitor& v) {
        field(v, "material", material);
        field(v, "exit", exit);
        field(v, "counts", counts);
    }
};

// Counts on_destroy() calls. It lives outside the component because the component is gone by the
// time a test reads the count.
int g_destroyed = 0;

// Holds fields of many kinds, so that one component can show how each is read from JSON, from
// plain numbers to lists of records and references.
class Settings : public Component {
    GB_COMPONENT(Settings)
public:
    std::int32_t number = 0;
    float speed = 1;
    bool flag = false;
    std::string text;
    Vec3 point;
    Color colour;
    std::vector<Slot> slots;
    // References are written in content as paths that start at the top of the file, not at the
    // object holding the component; the nested template test below relies on this.
    Ref<Object> target;
    std::vector<Ref<Object>> points;
    Ref<Settings> other;
    TemplateRef prefab;
    bool woke_with_fields = false;

    void fields(FieldVisitor& v) override {
        field(v, "number", number);
        field(v, "speed", speed);
        field(v, "flag", flag);
        field(v, "text", text);
        field(v, "point", point);
        field(v, "colour", colour);
        field(v, "slots", slots);
        field(v, "target", target);
        field(v, "points", points);
        field(v, "other", other);
        field(v, "prefab", prefab);
    }
    // Number and text start as 0 and empty, so this is true only when awake() runs after the
    // file's values were set and at least one of them differs from its default.
    void awake() override { woke_with_fields = number != 0 || !text.empty(); }
    void on_destroy() override { ++g_destroyed; }
};

// Has neither fields nor hooks. It serves to check that a component is present, and as one the
// every-frame walk has nothing to call on.
class Marker : public Component {
    GB_COMPONENT(Marker)
};

// The order in which update() hooks ran, shared by the two components below. A test must clear it
// before it starts to record.
std::vector<std::string> g_updates;

// Logs its every-frame hook.
class Ticker : public Component {
    GB_COMPONENT(Ticker)
public:
    std::string label;
    void update() override { g_updates.push_back(label); }
};

// Places a template in its every-frame hook.
class HookPlacer : public Component {
    GB_COMPONENT(HookPlacer)
public:
    // Set directly by the test and not declared as a field, so content cannot name it.
    std::string path;
    void update() override {
        // Logged before placing, because place() may throw and a later line would then not run.
        g_updates.push_back("place");
        world().place(path);
    }
};

ComponentRegistry registry() {
    ComponentRegistry r;
    r.add<Settings>();
    r.add<Marker>();
    r.add<Ticker>();
    r.add<HookPlacer>();
    return r;
}

class ContentTest : public ::testing::Test {
protected:
    // The counter is global and outlives each test, so it goes back to zero here.
    void SetUp() override { g_destroyed = 0; }
    test::ContentFixture fixture{registry()};
    // Must stay below fixture, since members are initialised in the order they are declared and
    // this one is taken from it.
    World& world = fixture.world();

    // A template with nearly every kind of field. In these brace lists a group of pairs that each
    // begin with a text becomes an object and anything else an array, so the extra braces around a
    // component or child make a list of one. The material 9 is on purpose outside the name table.
    json room() {
        return {
            {"name", "Room"},
            {"tag", "Arena"},
            {"position", {1, 2, 3}},
            {"components",
             {{{"type", "Settings"},
               {"number", 7},
               {"speed", 2.5},
               {"flag", true},
               {"text", "hello"},
               {"point", {4, 5, 6}},
               {"colour", "#ff8000"},
               {"slots",
                {{{"material", "Wood"}, {"exit", true}, {"counts", {1, 2}}}, {{"material", 9}}}},
               {"target", "Door/Hinge"},
               {"points", {"Door", "."}},
               {"other", "Door"},
               {"prefab", "Props/Rock"}}}},
            {"children",
             {{{"name", "Door"},
               {"position", {0, 0, 1}},
               {"components", {{{"type", "Settings"}, {"number", 1}}}},
               {"children", {{{"name", "Hinge"}}}}}}}};
    }
};

TEST_F(ContentTest, PlacedTemplateIsACloneWithItsFieldsSet) {
    fixture.write_template("Rooms/Room", room());
    fixture.write_template("Props/Rock", {{"name", "Rock"}});
    Object& placed = world.place("Rooms/Room");
    EXPECT_EQ(placed.name(), "Room(Clone)");
    EXPECT_EQ(placed.template_path(), "Rooms/Room");
    EXPECT_EQ(placed.tag(), "Arena");
    EXPECT_EQ(placed.position(), (Vec3{1, 2, 3}));
    auto* s = placed.get_component<Settings>();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->woke_with_fields);  // fields are set before the wake-up hook
    EXPECT_EQ(s->number, 7);
    EXPECT_FLOAT_EQ(s->speed, 2.5f);
    EXPECT_TRUE(s->flag);
    EXPECT_EQ(s->text, "hello");
    EXPECT_EQ(s->point, (Vec3{4, 5, 6}));
    // The green part of #ff8000 is hex 80, which is 128 of 255, about 0.502.
    EXPECT_FLOAT_EQ(s->colour.g, 128.0f / 255.0f);
    ASSERT_EQ(s->slots.size(), 2u);
    EXPECT_EQ(s->slots[0].material, Material::Wood);
    EXPECT_TRUE(s->slots[0].exit);
    EXPECT_EQ(s->slots[0].counts, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(static_cast<int>(s->slots[1].material), 9);  // outside the table, kept as stored
    EXPECT_EQ(s->target.get(), placed.find_child("Door/Hinge"));
    ASSERT_EQ(s->points.size(), 2u);
    // The path "." leads to the placed object itself.
    EXPECT_EQ(s->points[1].get(), &placed);
    // A reference to a component is written as the path of its object; the component of the wanted
    // type is then taken from there.
    EXPECT_EQ(s->other.get(), placed.find_child("Door")->get_component<Settings>());
    ASSERT_TRUE(s->prefab);
    EXPECT_EQ(s->prefab.tmpl->name(), "Rock");
    // position() is in world space: the door's own (0, 0, 1) is added to the room's (1, 2, 3).
    EXPECT_EQ(placed.find_child("Door")->position(), (Vec3{1, 2, 4}));
}

TEST_F(ContentTest, EachInstanceReferencesItsOwnObjects) {
    fixture.write_template("Rooms/Room", room());
    Object& first = world.place("Rooms/Room");
    // The given pose takes the place of the position in the file: the room stands at (10, 0, 0),
    // not at (1, 2, 3) or at the sum of both.
    Object& second = world.place("Rooms/Room", Pose{{10, 0, 0}, {}});
    EXPECT_EQ(second.get_component<Settings>()->target.get(), second.find_child("Door/Hinge"));
    // References must lead into their own copy. If they were resolved once for the template and
    // shared, both rooms would point at the same hinge.
    EXPECT_NE(first.get_component<Settings>()->target.get(),
              second.get_component<Settings>()->target.get());
    EXPECT_EQ(second.position(), (Vec3{10, 0, 0}));
    EXPECT_TRUE(
        world.error_reports().empty());  // Props/Rock is not stored: the ref is empty, no failure
}

TEST_F(ContentTest, NestedTemplateWithOverrides) {
    fixture.write_template(
        "Parts/Gate", {{"name", "Gate"},
                       {"components", {{{"type", "Settings"}, {"number", 1}, {"text", "gate"}}}},
                       {"children", {{{"name", "Bar"}}}}});
    // An entry that places a template can change it: name and position replace the stored ones, a
    // component of a type the template already has is merged field by field, and a new type or
    // child is added.
    fixture.write_template("Rooms/Hall",
                           {{"name", "Hall"},
                            {"children",
                             {{{"template", "Parts/Gate"},
                               {"name", "NorthGate"},
                               {"position", {0, 0, 5}},
                               {"components",
                                {{{"type", "Settings"}, {"number", 3}, {"target", "NorthGate/Bar"}},
                                 {{"type", "Marker"}}}},
                               {"children", {{{"name", "Lamp"}}}}}}}});
    Object& hall = world.place("Rooms/Hall");
    Object* gate = hall.find_child("NorthGate");
    ASSERT_NE(gate, nullptr);
    auto* s = gate->get_component<Settings>();
    EXPECT_EQ(s->number, 3);     // overridden
    EXPECT_EQ(s->text, "gate");  // kept from the nested template
    // The path in the file is NorthGate/Bar, counted from Hall, although the component sits on
    // NorthGate itself and Bar comes from the other file.
    EXPECT_EQ(s->target.get(), gate->find_child("Bar"));
    EXPECT_NE(gate->get_component<Marker>(), nullptr);
    EXPECT_NE(gate->find_child("Lamp"), nullptr);
    EXPECT_EQ(gate->position(), (Vec3{0, 0, 5}));
}

// One row of the table further down: the text of a broken file and the parts its error message
// must contain.
struct BrokenCase {
    const char* name;
    std::string text;
    std::vector<std::string> expected;  // parts of the message
};

class BrokenFiles : public ::testing::TestWithParam<BrokenCase> {};

// Runs once for each row. Every text is stored under the same path, so the file name in the
// message can be checked here and need not be repeated in the rows.
TEST_P(BrokenFiles, FailWithFileObjectAndField) {
    test::ContentFixture fixture{registry()};
    fixture.write_template_text("Broken/Thing", GetParam().text);
    try {
        fixture.content().load_template("Broken/Thing");
        FAIL() << "expected a load error";
    } catch (const LoadError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("resources/Broken/Thing.json"), std::string::npos) << message;
        for (const auto& part : GetParam().expected) {
            EXPECT_NE(message.find(part), std::string::npos)
                << "missing '" << part << "' in: " << message;
        }
    }
    // Placing it fails the step with the same message and leaves nothing behind.
    World& world = fixture.world();
    // The same problem has two forms: loading through the content throws a LoadError, placing
    // through the world a StepError.
    EXPECT_THROW(world.place("Broken/Thing"), StepError);
    // Some rows fail at a child or at a second list entry, after valid parts have been read, and
    // even then no object may remain.
    EXPECT_EQ(world.object_count(), 0u);
}

// A template that fails while its tree is built drops what it made at once;
// placed from a hook, that leaves the rest of the frame's hooks as they were:
// each runs once, in order, also after entries cleared earlier in the walk.
TEST_F(ContentTest, ATemplateFailingInAHookLeavesTheOtherHooksOfTheFrameInOrder) {
    // The template it names is read only while the tree is built.
    fixture.write_template_text("Broken/Inner", "{ \"name\": ");
    // The prefab names the cut-off file above, so Outer itself is well formed and the failure
    // comes only when the reference is followed.
    fixture.write_template("Broken/Outer",
                           {{"name", "Outer"},
                            {"children", {{{"name", "Kid"}}}},
                            {"components", {{{"type", "Settings"}, {"prefab", "Broken/Inner"}}}}});
    // Placed outside a step, the error reaches the caller directly; the steps further down turn
    // the same error into a report.
    EXPECT_THROW(world.place("Broken/Outer"), StepError);
    ASSERT_EQ(world.object_count(), 0u);

    g_updates.clear();
    // These two stand before the placer and have no update(), so the walk over the hooks has
    // passed entries with nothing to run when the failure happens.
    world.create_object("idle1").add_component<Marker>();  // no every-frame hook
    world.create_object("idle2").add_component<Marker>();
    world.create_object("placer").add_component<HookPlacer>().path = "Broken/Outer";
    for (const char* label : {"a", "b", "c"})
        world.create_object(label).add_component<Ticker>().label = label;
    // The placer throws in both steps. Neither step may pass the error on, and a second frame
    // shows that the first left the list of hooks in order.
    world.step(0.01f);
    world.step(0.01f);
    // A hook skipped or run twice after the failed placement would show here as a missing or
    // repeated letter.
    EXPECT_EQ(g_updates, (std::vector<std::string>{"place", "a", "b", "c", "place", "a", "b", "c"}));
    ASSERT_EQ(world.error_reports().size(), 2u);
    EXPECT_NE(world.error_reports()[0].reason.find("Broken/Inner"), std::string::npos)
        << world.error_reports()[0].reason;
    // Two idle objects, the placer and three tickers make 6; Outer and its Kid have left nothing.
    EXPECT_EQ(world.object_count(), 6u);
}

// Each row breaks one rule. An unknown material name is refused although an unknown number is kept
// as stored, and 5000000000 is a valid integer that is too large for the 32-bit field. The
// function at the end names each test after its row, so row names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, BrokenFiles,
    ::testing::Values(
        BrokenCase{"not_json", "{ \"name\": ", {"not valid JSON"}},
        BrokenCase{"unknown_type",
                   R"({"name":"T","children":[{"name":"Kid","components":[{"type":"Nope"}]}]})",
                   {"object 'T/Kid'", "unknown component type \"Nope\""}},
        BrokenCase{"unknown_field",
                   R"({"name":"T","components":[{"type":"Settings","nubmer":3}]})",
                   {"object 'T'", "component Settings", "unknown field 'nubmer'"}},
        BrokenCase{"wrong_kind",
                   R"({"name":"T","components":[{"type":"Settings","number":"seven"}]})",
                   {"field 'number'", "expected an integer, got a text"}},
        BrokenCase{"wrong_kind_in_record",
                   R"({"name":"T","components":[{"type":"Settings","slots":[{},{"exit":"yes"}]}]})",
                   {"field 'slots[1].exit'", "expected true or false"}},
        BrokenCase{"unknown_field_in_record",
                   R"({"name":"T","components":[{"type":"Settings","slots":[{"colour":1}]}]})",
                   {"field 'slots[0]'", "unknown field 'colour'"}},
        BrokenCase{
            "unknown_member",
            R"({"name":"T","components":[{"type":"Settings","slots":[{"material":"Glass"}]}]})",
            {"field 'slots[0].material'", "\"Glass\" is not one of None, Board, Wood"}},
        BrokenCase{"too_big",
                   R"({"name":"T","components":[{"type":"Settings","number":5000000000}]})",
                   {"does not fit in 32 bits"}},
        BrokenCase{"dangling_reference",
                   R"({"name":"T","components":[{"type":"Settings","target":"Nowhere/Else"}]})",
                   {"field 'target'", "no object at path 'Nowhere/Else'"}},
        BrokenCase{"unknown_entry_key",
                   R"({"name":"T","colour":[1,0,0]})",
                   {"object 'T'", "unknown key \"colour\""}},
        BrokenCase{
            "bad_position", R"({"name":"T","position":[1,2]})", {"\"position\"", "3 numbers"}},
        BrokenCase{"missing_nested",
                   R"({"name":"T","children":[{"template":"Not/There"}]})",
                   {"no stored template at 'Not/There'"}},
        BrokenCase{"escaping_nested",
                   R"({"name":"T","children":[{"template":"../secrets"}]})",
                   {"must stay inside the content root"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ResourcePaths, OnlyPathsInsideTheContentRootAreAccepted) {
    // Refused are the empty path, absolute paths, backslashes, and any segment between slashes
    // that is empty, "." or "..". The path a/../../x shows that a later segment is checked as well
    // as the first.
    for (const char* bad : {"", "../x", "/etc/x", "a/../../x", "a\\b", "a//b", "./a", "a/."}) {
        EXPECT_FALSE(resource_path_problem(bad).empty()) << bad;
    }
    // Dots inside a segment are fine: x..y holds two of them but is not the segment "..".
    for (const char* good : {"ArealAndLevelmanager/Level1.1", "Wall/Goal", "AI/E1m2", "x..y"}) {
        EXPECT_EQ(resource_path_problem(good), "") << good;
    }
}

TEST_F(ContentTest, EscapingPathsEndTheStepWithAClearError) {
    // The file really exists one level above the resources, so the error must come from the path
    // rule and not from a missing file.
    test::write_file(fixture.root() / "outside.json", R"({"name":"Outside"})");
    for (const char* path : {"../outside", "/etc/passwd"}) {
        try {
            world.load_template(path);
            FAIL() << path;
        } catch (const StepError& e) {
            EXPECT_NE(std::string(e.what()).find("content root"), std::string::npos) << e.what();
        }
    }
}

TEST_F(ContentTest, LinkOutOfTheRootCountsAsMissing) {
    test::write_file(fixture.root() / "outside.json", R"({"name":"Outside"})");
    // No template is written in this test, so the folder for the link has to be made first.
    std::filesystem::create_directories(fixture.root() / "resources");
    std::filesystem::create_symlink(fixture.root() / "outside.json",
                                    fixture.root() / "resources" / "link.json");
    // The path "link" breaks no rule by itself; only following the link shows that its target lies
    // outside. The answer is a null pointer, as for a missing file, and not an error.
    EXPECT_EQ(fixture.content().load_template("link"), nullptr);
}

TEST_F(ContentTest, MissingTemplatesAndOtherResourcesReadAsMissing) {
    // Valid JSON that describes some other kind of resource: it reads as no template, not as a
    // broken one.
    fixture.write_template("Sounds/Clip", {{"kind", "clip"}, {"seconds", 1.5}});
    EXPECT_EQ(fixture.content().load_template("Sounds/Clip"), nullptr);
    EXPECT_EQ(fixture.content().load_template("ArealAndLevelmanager/Nothing"), nullptr);
    // The reference is empty but still remembers its path, which is how the error below can name
    // the template that was not found.
    TemplateRef missing = world.load_template("ArealAndLevelmanager/Nothing");
    EXPECT_FALSE(missing);
    try {
        world.instantiate(missing);
        FAIL();
    } catch (const StepError& e) {
        EXPECT_STREQ(e.what(), "no stored template at 'ArealAndLevelmanager/Nothing'");
    }
}

TEST_F(ContentTest, TemplatesThatPlaceThemselvesAreRejected) {
    // Neither file places itself directly; the loop closes only on the way back from B to A, and
    // the message shows that whole path.
    fixture.write_template("Loop/A", {{"name", "A"}, {"children", {{{"template", "Loop/B"}}}}});
    fixture.write_template("Loop/B", {{"name", "B"}, {"children", {{{"template", "Loop/A"}}}}});
    try {
        fixture.content().load_template("Loop/A");
        FAIL();
    } catch (const LoadError& e) {
        EXPECT_NE(std::string(e.what()).find("places itself (Loop/A -> Loop/B -> Loop/A)"),
                  std::string::npos)
            << e.what();
    }
}

TEST_F(ContentTest, EntriesSwitchedOffInContentStayOff) {
    // Only Lamp is switched off. Bulb has no setting of its own and is off through its parent,
    // which is why the search for their shared tag finds neither.
    fixture.write_template("Rooms/Dark", {{"name", "Dark"},
                                          {"children",
                                           {{{"name", "Lamp"}, {"tag", "Marker"}, {"active", false},
                                             {"components", {{{"type", "Settings"}, {"number", 1}}}},
                                             {"children", {{{"name", "Bulb"}, {"tag", "Marker"}}}}}}}});
    Object& room = world.place("Rooms/Dark");
    Object* lamp = room.find_child("Lamp");
    EXPECT_FALSE(lamp->active_in_hierarchy());
    EXPECT_FALSE(lamp->find_child("Bulb")->active_in_hierarchy());
    EXPECT_EQ(world.find_with_tag("Marker"), nullptr);
    // False here means that awake() has not run at all, since number is already 1.
    EXPECT_FALSE(lamp->get_component<Settings>()->woke_with_fields);  // no wake-up while off
    // Switching the object on brings the wake-up that was held back, and the fields from the file
    // are already in place by then.
    lamp->set_active(true);
    // Bulb is active now too and has the same tag; the search returns the parent.
    EXPECT_EQ(world.find_with_tag("Marker"), lamp);
    EXPECT_TRUE(lamp->get_component<Settings>()->woke_with_fields);
}

TEST_F(ContentTest, TemplateWithoutANameIsNamedAfterItsFile) {
    // With no name in the file, the last part of the path is used: Wall/Stone/Door gives Door.
    fixture.write_template("Wall/Stone/Door", json::object());
    EXPECT_EQ(world.place("Wall/Stone/Door").name(), "Door(Clone)");
}

TEST_F(ContentTest, SceneChangeReplacesObjectsAtTheEndOfTheFrame) {
    // A refers to an object under B, which comes later in the list, so references can be resolved
    // only once all objects of the scene exist.
    fixture.write_scene(
        "First", {{"objects",
                   {{{"name", "A"}, {"components", {{{"type", "Settings"}, {"target", "B/C"}}}}},
                    {{"name", "B"}, {"children", {{{"name", "C"}}}}}}}});
    fixture.write_scene("Second", {{"objects", {{{"name", "D"}}}}});
    // This call changes the scene at once, while load_scene() below waits for the end of the
    // frame.
    ASSERT_TRUE(world.load_scene_now("First"));
    Object* a = world.find("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->get_component<Settings>()->target.get(), world.find("C"));
    Object& kept = world.create_object("Kept");
    world.keep_across_scenes(kept);
    // The reference turns empty when its object is destroyed. The plain pointer a would dangle
    // after the change and must not be used from then on.
    Ref<Object> a_ref = a->ref();

    world.load_scene("Second");
    EXPECT_TRUE(a_ref);  // not before the end of the frame
    world.step(0.01f);
    EXPECT_FALSE(a_ref);
    // A had the only Settings component in the old scene, so exactly one on_destroy() call is
    // expected.
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(world.scene_name(), "Second");
    EXPECT_NE(world.find("D"), nullptr);
    EXPECT_NE(world.find("Kept"), nullptr);
}

TEST_F(ContentTest, BrokenOrUnknownSceneKeepsTheCurrentOne) {
    fixture.write_scene("Good", {{"objects", {{{"name", "Stay"}}}}});
    // An array that is never closed, so the file exists but cannot be parsed; "Missing" below
    // covers a scene with no file.
    test::write_file(fixture.root() / "scenes" / "Bad.json", "[1, 2");
    ASSERT_TRUE(world.load_scene_now("Good"));
    // A scene that cannot be loaded gives false and an error report and does not throw. The new
    // scene must be read before the old one is cleared, or Stay would be gone.
    EXPECT_FALSE(world.load_scene_now("Bad"));
    EXPECT_FALSE(world.load_scene_now("Missing"));
    EXPECT_NE(world.find("Stay"), nullptr);
    ASSERT_EQ(world.error_reports().size(), 2u);
    EXPECT_NE(world.error_reports()[0].reason.find("scenes/Bad.json: not valid JSON"),
              std::string::npos);
    EXPECT_EQ(world.error_reports()[1].reason, "no scene named 'Missing'");
}

TEST_F(ContentTest, SceneResolverLetsNamesShareALayout) {
    fixture.write_scene("Level", {{"objects", {{{"name", "Loader"}}}}});
    // Turns the name asked for into the name of the file to read: Level2.17 starts with Level and
    // so uses Level.json. Taking the first five characters also works for shorter names, which are
    // then passed on unchanged.
    world.set_scene_resolver([](std::string_view name) {
        return name.substr(0, 5) == "Level" ? std::string("Level") : std::string(name);
    });
    ASSERT_TRUE(world.load_scene_now("Level2.17"));
    // The world keeps the name that was asked for, so levels sharing one layout can still be told
    // apart.
    EXPECT_EQ(world.scene_name(), "Level2.17");
}

}  // namespace
}  // namespace gb
