// The chosen sword and shield: attach points showing the saved choice, the
// selection handler saving and respawning, the hero taking the held sword's
// stats into its strikes, the screens' link to the hero, enemy hands.

#include <gtest/gtest.h>

#include "economy/economy.hpp"
#include "economy/find_player_script.hpp"
#include "economy/select_button.hpp"
#include "economy/weapon_relay.hpp"
#include "economy/weapon_spawn.hpp"
#include "platform/character/character.hpp"
#include "platform/character/enemy_character.hpp"
#include "platform/character/hero_character.hpp"
#include "platform/engine/engine_components.hpp"
#include "platform/input/input.hpp"
#include "test_support.hpp"

namespace gb {
namespace {

using nlohmann::json;

// Templates name their components by type, so the types used by the JSON below must be registered
// before the fixture's world places any.
ComponentRegistry registry() {
    ComponentRegistry r;
    register_engine_components(r);
    register_character_components(r);
    register_economy_components(r);
    return r;
}

// One number drives all the stats, with whole-number division for the stamina cost: damage 80
// gives 20 + 8 = 28, and 95 gives 20 + 9 = 29. Defense equals damage.
json model(int damage, const std::string& name) {
    return {{"tag", "Weapon"},
            {"components",
             {{{"type", "WeaponSale"}, {"WeaponName", name}, {"damage", damage},
               {"staminaCost", 20 + damage / 10}, {"defense", damage}}}}};
}

class EquipmentTest : public ::testing::Test {
protected:
    // The selection indices are static and outlive a world, so shared state is reset before each
    // test. Swords 0 to 4 get damage 40, 50, 60, 70 and 80.
    void SetUp() override {
        reset_character_state();
        reset_economy_state();
        for (int i = 0; i < 5; ++i) {
            fixture.write_template("Swords/" + std::to_string(i),
                                   model(40 + 10 * i, "Sword " + std::to_string(i)));
        }
        fixture.write_template("Shields/0", model(90, "Shield 0"));
        fixture.write_template("Shields/1", model(95, "Shield 1"));
    }
    void TearDown() override { reset_character_state(); }

    // The equipment screen's object: the selection handler and the link to the hero.
    Object& inventory() {
        Object& o = world.create_object("Inventory");
        // The tag is what lets others find this object; a handler on an untagged object is not
        // linked to the attach point, as a test below shows.
        o.set_tag("Inventory");
        o.add_component<SelectButton>();
        o.add_component<FindPlayerScript>();
        return o;
    }
    // An attach point of the given kind, holding `held` models before it starts.
    template <class Spawn>
    Spawn& attach_point(const std::string& folder, int held = 1, Object* parent = nullptr) {
        // The hand is its own spawn point, so the chosen model becomes its child beside the held
        // ones. Everything is set before the first frame, when the component starts.
        Object& hand = world.create_object(folder + "Hand", parent);
        for (int i = 0; i < held; ++i) world.create_object("Held" + std::to_string(i), &hand);
        auto& spawn = hand.add_component<Spawn>();
        spawn.spawnPoints = hand.ref();
        spawn.FolderName = folder;
        return spawn;
    }
    HeroCharacter& hero() {
        Object& o = world.create_object("Hero");
        o.set_tag("Player");
        auto& h = o.add_component<HeroCharacter>();
        o.add_component<WeaponRelay>();
        return h;
    }
    // Lists direct children only. A spawned model carries its template's name with "(Clone)"
    // added, which tells it apart from the "Held" ones.
    static std::vector<std::string> names(const Object& o) {
        std::vector<std::string> out;
        for (const Object* child : o.children()) out.push_back(child->name());
        return out;
    }
    // A frame lasts 0.02 s, so 16 frames are 0.32 s.
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.step(0.02f);
    }

    // The fixture must stay declared before the two references, which are bound to its world and
    // store in declaration order.
    test::ContentFixture fixture{registry()};
    World& world = fixture.world();
    MemoryStore& store = fixture.store();
};

// With nothing saved the index is 0, and the model held before the start has to make way for the
// spawned one.
TEST_F(EquipmentTest, AFreshInstallShowsModelZeroOfEachFolder) {
    auto& sword = attach_point<WeaponSpawn>("Swords");
    auto& shield = attach_point<ShieldSpawn>("Shields");
    frames(1);
    EXPECT_EQ(names(sword.object()), std::vector<std::string>{"0(Clone)"});
    EXPECT_EQ(names(shield.object()), std::vector<std::string>{"0(Clone)"});
    EXPECT_EQ(sword.models.size(), 1u);
    EXPECT_TRUE(world.error_reports().empty());
}

TEST_F(EquipmentTest, TheSavedChoiceIsShownAtThePointsPose) {
    store.set_int("SelectedWeapon", 3);
    store.set_int("SelectedShields", 1);
    Object& holder = world.create_object("Holder");
    // The hand has no offset of its own, so the sword's world position must equal that of the
    // holder.
    holder.set_position({1, 2, 3});
    auto& sword = attach_point<WeaponSpawn>("Swords", 1, &holder);
    auto& shield = attach_point<ShieldSpawn>("Shields");
    frames(1);
    ASSERT_EQ(names(sword.object()), std::vector<std::string>{"3(Clone)"});
    EXPECT_EQ(sword.object().children()[0]->position(), (Vec3{1, 2, 3}));
    EXPECT_EQ(names(shield.object()), std::vector<std::string>{"1(Clone)"});
    EXPECT_EQ(WeaponSpawn::selectionIndex, 3);
    EXPECT_EQ(ShieldSpawn::selectionIndex, 1);
}

TEST_F(EquipmentTest, ChoosingSwordFourSavesItAndReplacesTheModel) {
    Object& screen = inventory();
    auto& sword = attach_point<WeaponSpawn>("Swords");
    frames(1);
    auto& handler = *screen.get_component<SelectButton>();
    EXPECT_EQ(handler.WeaponSpawnScript.get(), &sword);  // registered when it started
    // The three calls are separate steps: choose an index, write it to the store, then replace the
    // model. Saving has to follow the choice, since saving without one writes 0.
    handler.call("SelectSwordInt", std::int32_t{4});  // as the screen's controls do
    screen.get_component<SelectButton>()->call("SafeSwordNumber");
    screen.get_component<SelectButton>()->call("WeaponSpawnFunktion");
    frames(1);
    EXPECT_EQ(names(sword.object()), std::vector<std::string>{"4(Clone)"});
    EXPECT_EQ(store.get_int("SelectedWeapon"), 4);
    EXPECT_EQ(WeaponSpawn::selectionIndex, 4);
}

// With no attach point in the scene and no selection made, saving overwrites the stored 3 and 1
// with 0.
TEST_F(EquipmentTest, SavingBeforeAnyChoiceWritesZero) {
    store.set_int("SelectedWeapon", 3);
    store.set_int("SelectedShields", 1);
    auto& handler = inventory().get_component<SelectButton>()->object();
    frames(1);
    handler.get_component<SelectButton>()->SafeSwordNumber();
    handler.get_component<SelectButton>()->SafeShieldNumber();
    EXPECT_EQ(store.get_int("SelectedWeapon"), 0);
    EXPECT_EQ(store.get_int("SelectedShields"), 0);
}

TEST_F(EquipmentTest, AnEmptyAttachPointKeepsTheModelItJustReceived) {
    auto& sword = attach_point<WeaponSpawn>("Swords", 0);
    frames(1);
    EXPECT_EQ(names(sword.object()), std::vector<std::string>{"0(Clone)"});
    // Two spawns in one frame: the one placed last stays, the others go.
    WeaponSpawn::selectionIndex = 1;
    // Both spawns happen before the next step, so the models for 1 and 2 are requested while the
    // first one is still there.
    sword.WeaponSpawndFunktion();
    WeaponSpawn::selectionIndex = 2;
    sword.WeaponSpawndFunktion();
    frames(1);
    EXPECT_EQ(names(sword.object()), std::vector<std::string>{"2(Clone)"});
}

// Only swords 0 to 4 exist, so 5 is the first index past the end. Falling back also sets the
// selection index to 0.
TEST_F(EquipmentTest, ASavedIndexWithNoModelIsReportedAndModelZeroShown) {
    for (const std::int32_t saved : {5, -1, 1000}) {
        SetUp();
        store.set_int("SelectedWeapon", saved);
        auto& sword = attach_point<WeaponSpawn>("Swords");
        // The world is shared by all rounds and keeps its reports, so each round counts from where
        // the last one ended.
        const auto reports = world.error_reports().size();
        frames(1);
        EXPECT_EQ(names(sword.object()), std::vector<std::string>{"0(Clone)"}) << saved;
        EXPECT_EQ(WeaponSpawn::selectionIndex, 0);
        ASSERT_EQ(world.error_reports().size(), reports + 1);
        EXPECT_NE(world.error_reports().back().reason.find("Swords/" + std::to_string(saved)),
                  std::string::npos);
        // The old attach point must be gone before the next round adds its own.
        world.remove(sword.object());
        frames(1);
    }
}

// Here the fallback to model 0 has no template either, so the held model stays in place and one
// report is made.
TEST_F(EquipmentTest, AFolderWithoutModelZeroEndsTheStep) {
    auto& broken = attach_point<WeaponSpawn>("Nothing");
    frames(1);
    EXPECT_EQ(names(broken.object()), std::vector<std::string>{"Held0"});
    ASSERT_EQ(world.error_reports().size(), 1u);
    EXPECT_EQ(world.error_reports()[0].component, "WeaponSpawn");
}

TEST_F(EquipmentTest, WithoutAnInventoryOnlyTheIndexChanges) {
    Object& lone = world.create_object("LoneHandler");  // not tagged "Inventory"
    auto& handler = lone.add_component<SelectButton>();
    auto& sword = attach_point<WeaponSpawn>("Swords");
    frames(1);
    EXPECT_EQ(handler.WeaponSpawnScript.get(), nullptr);
    // The choice reaches the static index, but the handler has no attach point to tell, so the
    // hand goes on showing model 0.
    handler.SelectSwordInt(2);
    handler.WeaponSpawnFunktion();
    frames(1);
    EXPECT_EQ(WeaponSpawn::selectionIndex, 2);
    EXPECT_EQ(names(sword.object()), std::vector<std::string>{"0(Clone)"});
}

TEST_F(EquipmentTest, TheHeroStrikesWithTheHeldSwordAndBlocksWithTheHeldShield) {
    store.set_int("SelectedWeapon", 4);
    store.set_int("SelectedShields", 1);
    HeroCharacter& h = hero();
    // Sword and shield hang below the hero, and all of it exists before the first frame, in which
    // the stats are taken over.
    attach_point<WeaponSpawn>("Swords", 1, &h.object());
    attach_point<ShieldSpawn>("Shields", 1, &h.object());
    frames(1);
    // Sword 4 has damage 40 + 40 = 80 and stamina cost 28. Shield 1 has defense 95, which leaves a
    // blocked share of 0.05, and costs 29.
    EXPECT_FLOAT_EQ(h.attackDamage, 80);
    EXPECT_FLOAT_EQ(h.attackCost, 28);
    EXPECT_FLOAT_EQ(h.blockedShare, 0.05f);
    EXPECT_FLOAT_EQ(h.blockCost, 29);

    // A real strike takes the sword's damage off an enemy in front.
    fixture.write_template("AI/Dummy",
                           {{"tag", "Enemy"},
                            {"components",
                             {{{"type", "EnemyCharacter"}, {"health", 200}, {"sightRange", 0}},
                              {{"type", "SphereVolume"}, {"radius", 0.4}}}}});
    Object& enemy = world.place("AI/Dummy", Pose{{0, 0, 1.5f}, {}});
    // One press held for two frames and then released makes a single strike: 200 health less 80
    // damage leaves 120.
    world.service<Input>().press("RB");
    frames(2);
    world.service<Input>().release("RB");
    frames(1);
    EXPECT_FLOAT_EQ(enemy.get_component<EnemyCharacter>()->health, 120);
}

TEST_F(EquipmentTest, TheScreensReachTheHeroThroughTheInventory) {
    Object& screen = inventory();
    HeroCharacter& h = hero();
    frames(1);
    auto& link = *screen.get_component<FindPlayerScript>();
    ASSERT_EQ(link.PlayerScript.get(), &h);
    link.call("WeaponDown");
    EXPECT_TRUE(h.dropWeapon);
    EXPECT_FALSE(h.pickUpEquipment);
    frames(30);  // the weapon-raise routine of the hero's start is over
    link.call("WeaponUp");
    EXPECT_FALSE(h.dropWeapon);
    // The pick-up flag is a pulse that follows the call with a delay: it is up after 0.32 s and
    // down again by 0.64 s.
    frames(16);  // 0.32 s
    EXPECT_TRUE(h.pickUpEquipment);
    frames(16);
    EXPECT_FALSE(h.pickUpEquipment);
    // With the hero gone, the link reports instead of failing silently.
    world.remove(h.object());
    frames(1);
    // The guarded call turns the failure into an error report, so the test can count it and go on.
    world.guarded(&link, "call WeaponUp", [&] { link.call("WeaponUp"); });
    EXPECT_EQ(world.error_reports().size(), 1u);
}

TEST_F(EquipmentTest, AnEnemyHandGetsItsOwnInstance) {
    fixture.write_template(
        "AI/Armed", {{"tag", "Enemy"},
                     {"components",
                      {{{"type", "WeaponSpawnEnemy"}, {"WeaponPrefab", "Swords/2"},
                        {"WeaponHandler", "Hand"}}}},
                     {"children", {{{"name", "Hand"}, {"position", {0.5, 1, 0}}}}}});
    // Two enemies from one template stand at x 3 and x -3; if they shared a sword, one hand would
    // be empty or the model would be in the wrong place.
    Object& a = world.place("AI/Armed", Pose{{3, 0, 0}, {}});
    Object& b = world.place("AI/Armed", Pose{{-3, 0, 0}, {}});
    frames(1);
    for (Object* armed : {&a, &b}) {
        // The hand is found by the name the template gives in WeaponHandler, and the sword must
        // sit exactly at its position.
        Object* hand = armed->find_child("Hand");
        ASSERT_EQ(names(*hand), std::vector<std::string>{"2(Clone)"});
        EXPECT_EQ(hand->children()[0]->position(), hand->position());
    }
    // The stored template itself gained no children.
    EXPECT_TRUE(world.content().load_template("Swords/2")->root.children.empty());
}

}  // namespace
}  // namespace gb
