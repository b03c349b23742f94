/*
 * Builds small shop scenes for tests without any content files. reset() makes a new
 * ContentFixture, whose world and store the builders then use, and the objects are joined through
 * Refs as a loaded scene's would be. Panels start on the first frame, so a test fills the store
 * and sets a panel's fields before calling frames(1). The text, icon and control helpers read the
 * panel made last. References handed out by the builders end with the next reset().
 */
#pragma once
// A world with the shop's panels built in code: an item panel with its texts,
// icon and two controls, a small armor catalogue, the "Inventory" object and
// a hero that wears armor. reset() starts over with a new world.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "economy/character_armor.hpp"
#include "economy/economy.hpp"
#include "economy/find_player_script.hpp"
#include "economy/game_manager.hpp"
#include "economy/inventory_manager.hpp"
#include "economy/select_button.hpp"
#include "economy/shop/selected_button.hpp"
#include "economy/shop/shop.hpp"
#include "economy/shop/weapon_button.hpp"
#include "economy/weapon_relay.hpp"
#include "economy/weapon_sale.hpp"
#include "platform/character/character.hpp"
#include "platform/character/hero_character.hpp"
#include "platform/engine/engine_components.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/ui_components.hpp"
#include "player/player.hpp"
#include "test_support.hpp"

namespace gb::test {

// Covers the engine and UI parts as well as the economy, since a panel is made of texts, images
// and buttons. A new registry is made for each world.
inline ComponentRegistry shop_registry() {
    ComponentRegistry r;
    register_engine_components(r);
    register_character_components(r);
    register_economy_components(r);
    register_player_components(r);
    register_ui_components(r);
    register_shop_components(r);
    return r;
}

class ShopFixture : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset_character_state(); }

    void reset() {
        // The old world goes first, so that whatever its objects do while being destroyed cannot
        // reach the shared state that is reset next.
        fixture_.reset();
        reset_character_state();
        reset_economy_state();
        reset_player_state();
        fixture_ = std::make_unique<ContentFixture>(shop_registry());
        // Both pointers lead into the old world. A catalogue_ left set would make catalogue() hand
        // out a destroyed component.
        panel_ = nullptr;
        catalogue_ = nullptr;
    }
    World& world() { return fixture_->world(); }
    MemoryStore& store() { return fixture_->store(); }
    // Each frame is 0.02 s long. One is enough for a new panel to start; tests also use one to let
    // a removal take effect.
    void frames(int n) {
        for (int i = 0; i < n; ++i) world().step(0.02f);
    }

    // An item panel of `kind` listing `items` records ("Item i", icon "icon_i",
    // damage 10 + i, stamina 20 + i, defense i), showing `index` first; the
    // stored price tables have `stored` entries.
    WeaponButton& weapon_panel(WeaponTyp kind, int items, std::int32_t index = 0, int stored = 13) {
        // The index and table sizes are set before the panel's first frame. A saved view position
        // can still replace the index when that frame runs, as a saved shield position of 4 does.
        WeaponButton& panel = bare_panel(kind);
        for (int i = 0; i < items; ++i) {
            Object& item = world().create_object("Item" + std::to_string(i));
            auto& sale = item.add_component<WeaponSale>();
            sale.itemIconButton = "icon_" + std::to_string(i);
            sale.WeaponName = "Item " + std::to_string(i);
            // The three stats differ for every item, so a value shown in the wrong text is
            // noticed: item 1 has damage 11, stamina 21 and defense 1.
            sale.damage = 10 + i;
            sale.staminaCost = 20 + i;
            sale.defense = i;
            panel.WeaponPrefab.push_back(sale.ref_as<WeaponSale>());
        }
        panel.selectionIndex = index;
        // Both sizes are set whatever the kind. With fewer stored prices than items, say 3 for 5,
        // items 3 and 4 have no price once the stored table is in use.
        panel.HowMutchWeapons = stored;
        panel.HowMutchShields = stored;
        return panel;
    }
    // An armor panel of `kind` over the catalogue below.
    WeaponButton& armor_panel(WeaponTyp kind) {
        // The catalogue has to exist before the panel starts, as its pieces are what the panel
        // lists.
        catalogue();
        WeaponButton& panel = bare_panel(kind);
        // This link is how the panel reaches the player. Until a hero has registered there,
        // pressing the buy control buys nothing.
        panel.FindPlayerScript = inventory().get_component<FindPlayerScript>()->ref_as<FindPlayerScript>();
        return panel;
    }
    // Helms (price, health, stamina): (0, 0, 0), (300, 10, 5), (600, 20, 0),
    // (1000, 30, 10); three upper-arm and two lower-arm pieces, all free.
    InventoryManager& catalogue() {
        // One catalogue per world: later calls return the same component, including any changes
        // made to its pieces.
        if (catalogue_) return *catalogue_;
        Object& o = world().create_object("GameManager");
        o.add_component<GameManager>();
        auto& c = o.add_component<InventoryManager>();
        c.Inventory.resize(3);
        // Armor reuses the weapon fields, with the health bonus in damage and the stamina bonus in
        // staminaCost.
        auto piece = [](const std::string& name, int cost, int health, int stamina) {
            SerializableArmorTyp p;
            p.WeaponName = name;
            p.itemIconButton = "helm_icon";
            p.cost = cost;
            p.damage = health;
            p.staminaCost = stamina;
            p.description = "About " + name;
            return p;
        };
        // The order of the kinds is fixed by index, with helms at 0. Piece 1 at 300 is the one the
        // price tests use.
        c.Inventory[0].ArmorTyp = {piece("Hood", 0, 0, 0), piece("Cap", 300, 10, 5),
                                   piece("Ridge", 600, 20, 0), piece("Visor", 1000, 30, 10)};
        c.Inventory[1].ArmorTyp = {piece("Sleeves", 0, 0, 0), piece("Rings", 0, 5, 10),
                                   piece("Plates", 0, 10, 20)};
        c.Inventory[2].ArmorTyp = {piece("Wraps", 0, 0, 0), piece("Bracers", 0, 5, 5)};
        catalogue_ = &c;
        return c;
    }
    // The equipment screen's object, tagged "Inventory".
    Object& inventory() {
        // Looked up by name, so that panels and the hero share one object and thereby the same
        // FindPlayerScript.
        if (Object* found = world().find("Inventory")) return *found;
        Object& o = world().create_object("Inventory");
        o.set_tag("Inventory");
        o.add_component<SelectButton>();
        o.add_component<FindPlayerScript>();
        return o;
    }
    // A hero that registers with the inventory and wears the catalogue's armor.
    HeroCharacter& hero_with_armor() {
        // The catalogue and the inventory are made first so that they are there when the hero's
        // components start. Run a frame after this call before buying, to let the hero register.
        catalogue();
        inventory();
        Object& o = world().create_object("Hero");
        o.set_tag("Player");
        auto& hero = o.add_component<HeroCharacter>();
        o.add_component<WeaponRelay>();
        auto& armor = o.add_component<CharacterArmor>();
        // Makes one child object per piece, so that model j belongs to piece j.
        auto models = [&](const std::string& prefix, int n) {
            std::vector<Ref<Object>> out;
            for (int j = 0; j < n; ++j)
                out.push_back(world().create_object(prefix + std::to_string(j), &o).ref());
            return out;
        };
        // The counts match the catalogue: 4 helms, 3 upper-arm and 2 lower-arm pieces, the arms
        // once for each side. Adding a piece there needs a model here.
        armor.helms = models("Helm", 4);
        armor.oArmsR = models("OArmR", 3);
        armor.oArmsL = models("OArmL", 3);
        armor.uArmsR = models("UArmR", 2);
        armor.uArmsL = models("UArmL", 2);
        return hero;
    }
    // A row of `n` images, grey until painted.
    SelectedButton& highlight_row(WeaponTyp kind, int n) {
        Object& o = world().create_object("Row");
        auto& row = o.add_component<SelectedButton>();
        row.myWeaponTyp = kind;
        for (int i = 0; i < n; ++i) {
            auto& image = world().create_object("Image" + std::to_string(i), &o).add_component<Image>();
            // Grey is neither of the two colours a row is painted in, so row_colours() can tell an
            // untouched image from a white one.
            image.color = {0.5f, 0.5f, 0.5f, 1};
            row.Buttons.push_back(image.ref_as<Image>());
        }
        return row;
    }
    static std::vector<char> row_colours(const SelectedButton& row) {
        std::vector<char> out;
        for (const auto& ref : row.Buttons) {
            const Color c = ref->color;
            // Blue is the chosen item, white the others, and '?' an image no one has painted.
            // Exact comparison works because the painted channels are plain 0 and 1.
            out.push_back(c == Color{0, 0, 1, 1} ? 'b' : c == Color{1, 1, 1, 1} ? 'w' : '?');
        }
        return out;
    }
    Object& text_object(const std::string& name) {
        Object& o = world().create_object(name);
        o.add_component<ScreenText>();
        return o;
    }

    // The last panel made: its texts, icon and controls.
    std::string text(const std::string& child) {
        // Needs a panel made since the last reset(), as panel_ is null before that.
        return panel_->find_child(child)->get_component<ScreenText>()->text();
    }
    // Lets a test plant a marker in a text and see afterwards whether the panel drew over it.
    void set_text(const std::string& child, const std::string& value) {
        panel_->find_child(child)->get_component<ScreenText>()->set_text(value);
    }
    std::string icon() { return panel_->find_child("Icon")->get_component<Image>()->sprite; }
    bool buy_shown() { return panel_->find_child("Buy")->active_self(); }
    bool select_shown() { return panel_->find_child("Select")->active_self(); }
    bool buy_interactable() {
        // Separate from being shown: an item too dear for the score shows its buy control, but
        // disabled.
        return panel_->find_child("Buy")->get_component<Button>()->interactable;
    }

private:
    // Makes the parts common to weapon and armor panels. SelectedButtonScript and HealthText are
    // left unset: a test joins a highlight row itself, and the panel finds its health text on its
    // own.
    WeaponButton& bare_panel(WeaponTyp kind) {
        Object& o = world().create_object("Panel");
        auto& panel = o.add_component<WeaponButton>();
        panel.myWeaponTyp = kind;
        panel.itemIconButton = world().create_object("Icon", &o).add_component<Image>().ref_as<Image>();
        auto text = [&](const std::string& name) {
            return world().create_object(name, &o).add_component<ScreenText>().ref_as<ScreenText>();
        };
        panel.WeaponName = text("Name");
        panel.cost = text("Price");
        panel.damagetext = text("Damage");
        panel.staminaCost = text("Stamina");
        panel.defense = text("Defense");
        panel.description = text("Description");
        Object& buy = world().create_object("Buy", &o);
        buy.add_component<Button>();
        // The panel holds the control's object, not its Button component, because it shows and
        // hides the whole control.
        panel.BayButton = buy.ref();
        panel.SelectButton = world().create_object("Select", &o).ref();
        // The newest panel takes over the text helpers, even if an older one is still in the
        // world.
        panel_ = &o;
        return panel;
    }

    std::unique_ptr<ContentFixture> fixture_;
    Object* panel_ = nullptr;
    InventoryManager* catalogue_ = nullptr;
};

}  // namespace gb::test
