// The shipped equipment: 13 swords and 7 shields of their own shape and
// stats, the mixed items and the armor catalogue, and the hero of a level
// carrying and wearing what was chosen.

#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "app/session.hpp"
#include "economy/character_armor.hpp"
#include "economy/inventory_manager.hpp"
#include "economy/progress_keys.hpp"
#include "economy/weapon_sale.hpp"
#include "platform/character/hero_character.hpp"

namespace gb {
namespace {

// Runs a whole session over the real content directory, with progress held in memory so that a
// test neither reads nor changes a player's saves. Each test gets a new session and so starts
// without progress.
class ShippedEquipment : public ::testing::Test {
protected:
    ShippedEquipment() : session(GRIDBLADE_CONTENT_DIR, std::make_unique<MemoryStore>(), 7) {}

    // Gives null when the path has no template, which the tests use to find the end of a numbered
    // folder.
    std::shared_ptr<const Template> stored(const std::string& path) {
        return session.content().load_template(path);
    }
    // The sizes and colours of a model's boxes, to tell models apart.
    static std::string looks(const ObjectSpec& root) {
        // Only direct children of the root are looked at, and their box settings are joined in
        // order. Two models with equal boxes give equal strings whatever their names are; a model
        // without boxes gives an empty string.
        std::string out;
        for (const ObjectSpec& part : root.children) {
            for (const ComponentSpec& c : part.components) {
                if (c.type == "BoxShape") out += c.settings.dump();
            }
        }
        return out;
    }
    // The reference points into the template, so callers keep the shared pointer in a variable
    // while they use it.
    static const nlohmann::json& sale(const ObjectSpec& root) {
        for (const ComponentSpec& c : root.components) {
            if (c.type == "WeaponSale") return c.settings;
        }
        // Throwing fails the test with the name of the model, where an empty record would only
        // lead to an obscure error later.
        throw std::runtime_error("no WeaponSale on " + root.name);
    }
    // Plays the first frames of Level1.1 with the given saved progress.
    HeroCharacter& level_hero() {
        // The chosen equipment must be in the store before this call, because the hero takes it up
        // while the scene loads and runs its first frames.
        Store& store = session.store();
        store.set_string(keys::LevelName, "Level1.1");
        World& world = session.world();
        EXPECT_TRUE(world.load_scene_now("Level1.1"));
        for (int i = 0; i < 5; ++i) world.step(0.02f);
        Object* hero = world.find_with_tag("Player");
        EXPECT_NE(hero, nullptr);
        return *hero->get_component<HeroCharacter>();
    }

    app::Session session;
};

TEST_F(ShippedEquipment, ThirteenSwordsAndSevenShieldsEachOfItsOwnLooks) {
    struct Folder {
        std::string name;
        int count;
        std::string stat;  // what gets better along the folder
    };
    for (const Folder& folder : {Folder{"Swords", 13, "damage"}, Folder{"Shields", 7, "defense"}}) {
        std::set<std::string> seen_looks, seen_names;
        // Starts below 0 so that the first item may have a stat of 0 and still pass the strict
        // comparison.
        int previous = -1;
        for (int i = 0; i < folder.count; ++i) {
            auto model = stored(folder.name + "/" + std::to_string(i));
            ASSERT_NE(model, nullptr) << folder.name << " " << i;
            EXPECT_EQ(model->root.tag, "Weapon");
            // insert() reports false in second when the value is already in the set, so a repeated
            // look or name fails at the item that repeats it.
            EXPECT_TRUE(seen_looks.insert(looks(model->root)).second) << folder.name << " " << i;
            const auto& record = sale(model->root);
            EXPECT_TRUE(seen_names.insert(record.at("WeaponName").get<std::string>()).second);
            EXPECT_FALSE(record.at("description").get<std::string>().empty());
            // The stat differs by folder: damage must rise strictly from sword to sword, defense
            // from shield to shield.
            const int stat = record.at(folder.stat).get<int>();
            EXPECT_GT(stat, previous) << folder.name << " " << i;
            previous = stat;
        }
        // Items are numbered from 0, so Swords/13 and Shields/7 must not exist. This makes the
        // counts exact, not just minimums.
        EXPECT_EQ(stored(folder.name + "/" + std::to_string(folder.count)), nullptr);
    }
    for (int i = 0; i < 3; ++i) EXPECT_NE(stored("Mixed/" + std::to_string(i)), nullptr);
}

TEST_F(ShippedEquipment, ALevelHeroHoldsTheChosenSwordAndShieldAndWearsTheChosenArmor) {
    Store& store = session.store();
    // Helm 2 and outer arm 1 are chosen, while the third armor kind and the hero's stamina are
    // left unset to cover the defaults: piece 0 and a base of 300.
    store.set_int(keys::SelectedWeapon, 5);
    store.set_int(keys::SelectedShields, 2);
    store.set_int(keys::SelectedHelm, 2);
    store.set_int(keys::SelectedOArm, 1);
    store.set_float(keys::HeroHealth, 105);
    HeroCharacter& hero = level_hero();
    Object* sword_hand = hero.object().find_child("SwordHand");
    Object* shield_hand = hero.object().find_child("ShieldHand");
    ASSERT_TRUE(sword_hand && shield_hand);
    // Exactly one child, so a default weapon left in the hand beside the chosen one would fail
    // too.
    ASSERT_EQ(sword_hand->children().size(), 1u);
    EXPECT_EQ(sword_hand->children()[0]->name(), "5(Clone)");
    ASSERT_EQ(shield_hand->children().size(), 1u);
    EXPECT_EQ(shield_hand->children()[0]->name(), "2(Clone)");

    const auto sword = stored("Swords/5");
    // The expected damage is read from the template, so the test still holds when the swords are
    // rebalanced.
    EXPECT_FLOAT_EQ(hero.attackDamage, sale(sword->root).at("damage").get<float>());

    // The catalogue of the scene's game manager gives the bonuses on top of the bought base.
    Object* manager = session.world().find("GameManager");
    ASSERT_NE(manager, nullptr);
    auto& inventory = manager->get_component<InventoryManager>()->Inventory;
    ASSERT_EQ(inventory.size(), 3u);
    // In armor records damage holds the health bonus and staminaCost the stamina bonus. The
    // indexes repeat the choices above: 2, 1 and, for the kind without a choice, 0.
    const float health_bonus = static_cast<float>(inventory[0].ArmorTyp[2].damage +
                                                  inventory[1].ArmorTyp[1].damage +
                                                  inventory[2].ArmorTyp[0].damage);
    const float stamina_bonus = static_cast<float>(inventory[0].ArmorTyp[2].staminaCost +
                                                   inventory[1].ArmorTyp[1].staminaCost +
                                                   inventory[2].ArmorTyp[0].staminaCost);
    // Without a real bonus the next check would pass even if the armor were ignored.
    EXPECT_GT(health_bonus, 0);
    EXPECT_FLOAT_EQ(hero.maxHealth, 105 + health_bonus);
    EXPECT_FLOAT_EQ(hero.maxStamina, 300 + stamina_bonus);
    auto* armor = hero.object().get_component<CharacterArmor>();
    ASSERT_NE(armor, nullptr);
    EXPECT_TRUE(armor->helms[2]->active_self());
    // An arm piece is worn as a pair, so both the right and the left model must be on, while the
    // helms not chosen are off.
    EXPECT_TRUE(armor->oArmsR[1]->active_self() && armor->oArmsL[1]->active_self());
    EXPECT_FALSE(armor->helms[0]->active_self());
    EXPECT_TRUE(session.world().error_reports().empty());
}

TEST_F(ShippedEquipment, TheCatalogueHasPricedPiecesWithBonusesAndFreeFirstPieces) {
    // Asked for first, so that a missing template stops the test here and not while it is being
    // placed.
    auto manager = stored("Armor/GameManager");
    ASSERT_NE(manager, nullptr);
    World& world = session.world();
    Object& placed = world.place("Armor/GameManager");
    auto& inventory = placed.get_component<InventoryManager>()->Inventory;
    ASSERT_EQ(inventory.size(), 3u);
    for (const auto& kind : inventory) {
        ASSERT_GE(kind.ArmorTyp.size(), 3u) << kind.armorName;
        EXPECT_EQ(kind.ArmorTyp[0].cost, 0) << kind.armorName;
        std::set<std::string> names;
        // Starts at 1 because piece 0 is the free one. Each price must beat the one before it, so
        // only the first piece can cost 0.
        for (std::size_t j = 1; j < kind.ArmorTyp.size(); ++j) {
            const auto& p = kind.ArmorTyp[j];
            EXPECT_GT(p.cost, kind.ArmorTyp[j - 1].cost) << p.WeaponName;
            // The sum is tested, so a piece may raise health alone or stamina alone.
            EXPECT_GT(p.damage + p.staminaCost, 0) << p.WeaponName;
            EXPECT_FALSE(p.description.empty());
            EXPECT_TRUE(names.insert(p.WeaponName).second);
        }
    }
}

}  // namespace
}  // namespace gb
