// The armor the hero wears: the catalogue through the game manager, pieces
// put on at the start and swapped later, their bonuses on the hero's maxima,
// and the order against the bought maxima assigned when the hero starts.

#include <gtest/gtest.h>

#include "economy/character_armor.hpp"
#include "economy/economy.hpp"
#include "economy/game_manager.hpp"
#include "economy/inventory_manager.hpp"
#include "platform/character/character.hpp"
#include "platform/character/hero_character.hpp"
#include "platform/engine/engine_components.hpp"
#include "test_support.hpp"

namespace gb {
namespace {

ComponentRegistry registry() {
    ComponentRegistry r;
    register_engine_components(r);
    register_character_components(r);
    register_economy_components(r);
    return r;
}

// Stands in for the bought maxima of the hero: assigns them when it starts,
// as the health items do.
class BaseMaxima : public Component {
    GB_COMPONENT(BaseMaxima)
public:
    void start() override {
        auto* hero = object().get_component<HeroCharacter>();
        hero->maxHealth = hero->health = 110;
        hero->maxStamina = 310;
    }
};

SerializableArmorTyp piece(const std::string& name, int health, int stamina) {
    SerializableArmorTyp p;
    p.WeaponName = name;
    p.damage = health;
    p.staminaCost = stamina;
    return p;
}

class ArmorTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_character_state();
        reset_economy_state();
    }
    void TearDown() override { reset_character_state(); }

    // The scene's game manager with helms (0, 0), (10, 5), (20, 0), (30, 10),
    // three upper-arm and two lower-arm pieces.
    InventoryManager& catalogue() {
        Object& o = world.create_object("GameManager");
        o.add_component<GameManager>();
        auto& c = o.add_component<InventoryManager>();
        c.Inventory.resize(3);
        c.Inventory[0].ArmorTyp = {piece("Hood", 0, 0), piece("Cap", 10, 5),
                                   piece("Ridge", 20, 0), piece("Visor", 30, 10)};
        c.Inventory[1].ArmorTyp = {piece("Sleeves", 1, 2), piece("Rings", 5, 10),
                                   piece("Plates", 10, 20)};
        c.Inventory[2].ArmorTyp = {piece("Wraps", 2, 1), piece("Bracers", 5, 5)};
        return c;
    }
    // A hero with the models for the catalogue above, all hidden; `base_first`
    // decides whether the bought maxima are assigned by a component created
    // before the armor or after it.
    CharacterArmor& hero(bool base_first = true) {
        Object& o = world.create_object("Hero");
        o.set_tag("Player");
        o.add_component<HeroCharacter>();
        if (base_first) o.add_component<BaseMaxima>();
        auto& armor = o.add_component<CharacterArmor>();
        if (!base_first) o.add_component<BaseMaxima>();
        auto models = [&](const std::string& prefix, int n) {
            std::vector<Ref<Object>> out;
            for (int j = 0; j < n; ++j) {
                Object& m = world.create_object(prefix + std::to_string(j), &o);
                m.set_active(false);
                out.push_back(m.ref());
            }
            return out;
        };
        armor.helms = models("Helm", 4);
        armor.oArmsR = models("OArmR", 3);
        armor.oArmsL = models("OArmL", 3);
        armor.uArmsR = models("UArmR", 2);
        armor.uArmsL = models("UArmL", 2);
        return armor;
    }
    HeroCharacter& character(CharacterArmor& armor) {
        return *armor.object().get_component<HeroCharacter>();
    }
    static std::vector<bool> shown(const std::vector<Ref<Object>>& models) {
        std::vector<bool> out;
        for (const auto& m : models) out.push_back(m->active_self());
        return out;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.step(0.02f);
    }

    test::ContentFixture fixture{registry()};
    World& world = fixture.world();
    MemoryStore& store = fixture.store();
};

TEST_F(ArmorTest, AFreshInstallWearsPieceZeroOfEachKindOnTopOfTheBase) {
    for (const bool base_first : {true, false}) {
        SetUp();
        catalogue();
        CharacterArmor& armor = hero(base_first);
        frames(1);
        const HeroCharacter& h = character(armor);
        EXPECT_FLOAT_EQ(h.maxHealth, 110 + 0 + 1 + 2) << base_first;
        EXPECT_FLOAT_EQ(h.health, 110 + 0 + 1 + 2) << base_first;
        EXPECT_FLOAT_EQ(h.maxStamina, 310 + 0 + 2 + 1) << base_first;
        EXPECT_EQ(shown(armor.helms), (std::vector<bool>{true, false, false, false}));
        EXPECT_EQ(shown(armor.uArmsL), (std::vector<bool>{true, false}));
        EXPECT_EQ(armor.worn(0), 0);
        EXPECT_TRUE(world.error_reports().empty());
        world.remove(armor.object());
        frames(1);
    }
}

TEST_F(ArmorTest, SwappingHelmsTakesOffTheOldBonusFromTheMaximaOnly) {
    store.set_int("SelectedHelm", 1);
    catalogue();
    CharacterArmor& armor = hero();
    frames(1);
    HeroCharacter& h = character(armor);
    const float max_health = h.maxHealth, health = h.health, max_stamina = h.maxStamina;
    armor.SelectArmor(0, 2);  // from (10, 5) to (20, 0)
    EXPECT_FLOAT_EQ(h.maxHealth, max_health + 10);
    EXPECT_FLOAT_EQ(h.health, health + 20);
    EXPECT_FLOAT_EQ(h.maxStamina, max_stamina - 5);
    EXPECT_EQ(shown(armor.helms), (std::vector<bool>{false, false, true, false}));
    // The worn helm again: the maxima stay, current health gains its bonus once more.
    armor.SelectArmor(0, 2);
    EXPECT_FLOAT_EQ(h.maxHealth, max_health + 10);
    EXPECT_FLOAT_EQ(h.health, health + 40);
    EXPECT_FLOAT_EQ(h.maxStamina, max_stamina - 5);
}

TEST_F(ArmorTest, UpperArmPiecesShowBothArms) {
    catalogue();
    CharacterArmor& armor = hero();
    frames(1);
    armor.SelectArmor(1, 2);
    EXPECT_EQ(shown(armor.oArmsR), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(shown(armor.oArmsL), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(shown(armor.helms), (std::vector<bool>{true, false, false, false}));
    EXPECT_FLOAT_EQ(character(armor).maxStamina, 310 + 20 + 1);
}

TEST_F(ArmorTest, ModelsShownByTheSceneAreHiddenWithoutTakingOffABonus) {
    store.set_int("SelectedHelm", 1);
    catalogue();
    CharacterArmor& armor = hero();
    armor.helms[3]->set_active(true);  // shown by the scene, never put on
    armor.oArmsR[2]->set_active(true);
    frames(1);
    const HeroCharacter& h = character(armor);
    EXPECT_FLOAT_EQ(h.maxHealth, 110 + 10 + 1 + 2);
    EXPECT_FLOAT_EQ(h.maxStamina, 310 + 5 + 2 + 1);
    EXPECT_EQ(shown(armor.helms), (std::vector<bool>{false, true, false, false}));
    EXPECT_EQ(shown(armor.oArmsR), (std::vector<bool>{true, false, false}));
}

TEST_F(ArmorTest, SavedPiecesBeyondTheCatalogueAreReportedAndPieceZeroWorn) {
    struct Case {
        const char* key;
        std::int32_t saved;
        int kind;
    };
    for (const Case c : {Case{"SelectedHelm", 4, 0}, Case{"SelectedOArm", -1, 1},
                         Case{"SelectedUArm", 2, 2}, Case{"SelectedUArm", 1 << 30, 2}}) {
        SetUp();
        store.delete_all();
        store.set_int(c.key, c.saved);
        catalogue();
        CharacterArmor& armor = hero();
        const auto reports = world.error_reports().size();
        frames(1);
        EXPECT_EQ(armor.worn(c.kind), 0) << c.key << " " << c.saved;
        ASSERT_EQ(world.error_reports().size(), reports + 1) << c.key;
        EXPECT_NE(world.error_reports().back().reason.find("beyond"), std::string::npos);
        // The other kinds are worn as saved, and the sums hold.
        EXPECT_FLOAT_EQ(character(armor).maxHealth, 110 + 0 + 1 + 2);
        world.remove(armor.object());
        frames(1);
    }
}

TEST_F(ArmorTest, OtherKindsChangeNothing) {
    catalogue();
    CharacterArmor& armor = hero();
    frames(1);
    const float max_health = character(armor).maxHealth;
    for (const std::int32_t kind : {-1, 3, 6}) armor.SelectArmor(kind, 1);
    EXPECT_FLOAT_EQ(character(armor).maxHealth, max_health);
    EXPECT_EQ(shown(armor.helms), (std::vector<bool>{true, false, false, false}));
}

TEST_F(ArmorTest, WithoutACatalogueTheArmorReportsAndLeavesTheHeroAlone) {
    CharacterArmor& armor = hero();  // no game manager in the scene
    frames(2);
    EXPECT_FLOAT_EQ(character(armor).maxHealth, 110);
    ASSERT_EQ(world.error_reports().size(), 1u);
    EXPECT_EQ(world.error_reports()[0].component, "CharacterArmor");
    // The manager asked for was made on demand, with no catalogue.
    Object* made = world.find("[GameManager]");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->get_component<InventoryManager>(), nullptr);
}

TEST_F(ArmorTest, TheGameManagerIsMadeOnDemandAndFollowsTheScene) {
    GameManager& made = GameManager::Instance(world);
    EXPECT_EQ(made.object().name(), "[GameManager]");
    EXPECT_EQ(made.InventoryManager(), nullptr);
    EXPECT_EQ(&GameManager::Instance(world), &made);  // one, not one per ask
    // A manager placed later (a scene's own) becomes the current one, with its catalogue.
    InventoryManager& c = catalogue();
    EXPECT_EQ(GameManager::Instance(world).InventoryManager(), &c);
    // Gone with its object: the next ask makes a new bare one.
    world.remove(c.object());
    frames(1);
    EXPECT_EQ(GameManager::Instance(world).InventoryManager(), nullptr);
}

}  // namespace
}  // namespace gb
