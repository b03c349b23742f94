/*
 * Plays one shop visit by tapping controls and stepping the world. The visit taps each shelf's tab
 * so that its panel is shown, gathers what can be afforded there, and picks the dearest offer. It
 * then goes back to that offer's tab and taps the item, Buy and Select. Prices and ownership are
 * read straight from the components, but purchases are made only through taps.
 */
#include "app/shop_visit.hpp"

#include <array>
#include <optional>
#include <vector>

#include "economy/game_manager.hpp"
#include "economy/inventory_manager.hpp"
#include "economy/progress_keys.hpp"
#include "economy/score_manager.hpp"
#include "economy/shop/weapon_button.hpp"
#include "economy/weapon_sale.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/ui.hpp"
#include "player/health_items.hpp"

namespace gb::app {

namespace {

// Seconds of game time per step, so the two frames after a tap last about 0.067 s.
constexpr float kFrame = 1.0f / 30;

// One panel of the shop: the tab that opens it and the prefix of its controls.
struct ShopShelf {
    const char* tab;
    const char* panel;
    const char* prefix;
    const char* what;
    int armor_kind;  // -1: swords or shields
};
// The row order is the order in which the tabs are tapped, and it settles ties: of two offers at
// the same price, the earlier shelf's wins.
constexpr std::array<ShopShelf, 5> kShelves = {{
    {"SwordTab", "SwordPanel", "Sword", "sword", -1},
    {"ShieldTab", "ShieldPanel", "Shield", "shield", -1},
    {"HelmTab", "HelmPanel", "Helm", "helm", 0},
    {"OArmTab", "OArmPanel", "OArm", "upper arm", 1},
    {"UArmTab", "UArmPanel", "UArm", "lower arm", 2},
}};

struct Offer {
    // Points into kShelves, which lasts as long as the program.
    const ShopShelf* shelf = nullptr;
    int item = 0;
    std::int32_t price = 0;
    std::string name;
};

void frames(World& world, int n) {
    for (int i = 0; i < n; ++i) world.step(kFrame);
}

// A control that exists but is inactive, itself or through a parent, counts as missing.
Object* shown_control(World& world, const std::string& name) {
    Object* o = world.service<Ui>().control_named(name);
    return o && o->active_in_hierarchy() ? o : nullptr;
}

bool pressable(World& world, const std::string& name) {
    Object* o = shown_control(world, name);
    auto* button = o ? o->get_component<Button>() : nullptr;
    return button && button->interactable;
}

// What the shown shelf offers that the score pays for and is not owned yet.
void collect_offers(World& world, const ShopShelf& shelf, std::vector<Offer>& offers) {
    // Finds nothing unless the panel is shown, so the shelf's tab has to be tapped first.
    Object* panel = shown_control(world, shelf.panel);
    auto* shop = panel ? panel->get_component<WeaponButton>() : nullptr;
    if (!shop) return;
    const std::int32_t score = ScoreManager::score;
    if (shelf.armor_kind < 0) {
        const auto& prices = shop->prices();
        // Both lists are indexed by item number, so the loop ends with the shorter one. That
        // number later becomes part of the item's control name.
        for (std::size_t i = 0; i < prices.size() && i < shop->WeaponPrefab.size(); ++i) {
            const WeaponSale* item = shop->WeaponPrefab[i].get();
            if (prices[i] > 0 && score >= prices[i] && item)
                offers.push_back({&shelf, static_cast<int>(i), prices[i], item->WeaponName});
        }
        return;
    }
    InventoryManager* catalogue = GameManager::Instance(world).InventoryManager();
    if (!catalogue) return;
    for (int j = 0; j < catalogue->count(shelf.armor_kind); ++j) {
        const SerializableArmorTyp& piece = catalogue->piece(shelf.armor_kind, j);
        // The score must exceed the cost here: with 500 a piece at 500 is passed over, while a
        // sword at 500 is offered.
        if (piece.have != 1 && piece.cost > 0 && score > piece.cost)
            offers.push_back({&shelf, j, piece.cost, piece.WeaponName});
    }
}

std::string worn_summary(const Store& store) {
    // These numbers come from the store, so they show the recorded selection and not what the
    // controls display.
    return "sword " + std::to_string(store.get_int(keys::SelectedWeapon)) + ", shield " +
           std::to_string(store.get_int(keys::SelectedShields)) + ", helm " +
           std::to_string(store.get_int(keys::SelectedHelm)) + ", upper arm " +
           std::to_string(store.get_int(keys::SelectedOArm)) + ", lower arm " +
           std::to_string(store.get_int(keys::SelectedUArm));
}

}  // namespace

bool tap_control(World& world, const std::string& name) {
    Object* control = shown_control(world, name);
    auto* rect = control ? control->get_component<RectTransform>() : nullptr;
    if (!rect) return false;
    Ui& ui = world.service<Ui>();
    // Layout runs before the rectangle is read, so the tap lands where the control is now. One at
    // x 100 and 40 wide is tapped at x 120.
    ui.layout();
    const Rect r = rect->screen_rect();
    const Vec2 at{r.x + r.width / 2, r.y + r.height / 2};
    ui.pointer_down(0, at);
    ui.pointer_up(0, at);
    frames(world, 2);
    // True means the tap was sent, not that the control reacted; that is why Buy is checked with
    // pressable() first.
    return true;
}

bool visit_shop(World& world, const std::function<void(const std::string&)>& say) {
    if (!world.load_scene_now("Shop")) {
        say("shop: the Shop scene could not be opened");
        return false;
    }
    frames(world, 3);
    const std::int32_t before = ScoreManager::score;
    say("shop: score " + std::to_string(before) + ", " + std::to_string(HealthUse::healthScore) +
        " potions; wearing " + worn_summary(world.store()));

    std::vector<Offer> offers;
    for (const ShopShelf& shelf : kShelves) {
        if (!tap_control(world, shelf.tab)) {
            say(std::string("shop: no ") + shelf.tab + " to tap");
            return false;
        }
        collect_offers(world, shelf, offers);
    }
    const Offer* best = nullptr;
    for (const Offer& offer : offers) {
        // The strict comparison keeps the first of equal prices. The pointer stays valid because
        // offers is not changed after this.
        if (!best || offer.price > best->price) best = &offer;
    }
    const auto control = [](const ShopShelf& s, const char* what) {
        return std::string(s.prefix) + what;
    };
    if (best) {
        const ShopShelf& shelf = *best->shelf;
        const std::string item = control(shelf, "Item") + std::to_string(best->item);
        // The loop above left the last shelf open, so the tab is tapped again. The chain stops at
        // the first step that fails. Item 2 of the sword shelf is the control "SwordItem2".
        const bool bought = tap_control(world, shelf.tab) && tap_control(world, item) &&
                            pressable(world, control(shelf, "Buy")) &&
                            tap_control(world, control(shelf, "Buy")) &&
                            tap_control(world, control(shelf, "Select"));
        say("shop: " + std::string(bought ? "bought and selected " : "could not buy ") +
            shelf.what + " " + std::to_string(best->item) + " \"" + best->name + "\" for " +
            std::to_string(best->price) + ": score " + std::to_string(before) + " -> " +
            std::to_string(ScoreManager::score));
        if (!bought) return false;
    } else if (HealthUse::healthScore < 3 && tap_control(world, "ItemTab") &&
               tap_control(world, "MixedItem0") && pressable(world, "MixedBuy")) {
        // The condition has already opened the tab and chosen the item. It tests the potion count
        // first, so with three or more none of those taps happens.
        tap_control(world, "MixedBuy");
        say("shop: nothing else affordable; bought a potion: score " + std::to_string(before) +
            " -> " + std::to_string(ScoreManager::score) + ", " +
            std::to_string(HealthUse::healthScore) + " potions");
    } else {
        // Buying nothing is still a successful visit.
        say("shop: nothing affordable with " + std::to_string(before));
    }
    say("shop: leaving, wearing " + worn_summary(world.store()));
    return true;
}

}  // namespace gb::app
