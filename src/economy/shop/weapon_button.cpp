/*
 * Runs one shop panel whose kind decides where its data comes from: swords and shields use price
 * tables that are built in or read from the store, mixed items a built-in table, and armor the
 * catalogue found through the game manager. start loads that data and corrects a bad position;
 * selecting then redraws the panel and buying takes the price from the class-wide score. Items are
 * addressed by selectionIndex, armor by armorTyp and armorNr, while both share the texts, the
 * controls and the purchase event. A price of 0 marks an owned sword or shield; armor has a
 * separate flag.
 */
#include "economy/shop/weapon_button.hpp"

#include "economy/character_armor.hpp"
#include "economy/find_player_script.hpp"
#include "economy/game_manager.hpp"
#include "economy/inventory_manager.hpp"
#include "economy/progress_keys.hpp"
#include "economy/score_manager.hpp"
#include "economy/shop/selected_button.hpp"
#include "economy/shop/shop_texts.hpp"
#include "economy/weapon_sale.hpp"
#include "platform/character/hero_character.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/world.hpp"
#include "platform/ui/controls.hpp"
#include "player/health_items.hpp"

namespace gb {

namespace {

// Indexed by armor kind, so the order must match the cases of ownership_key: 0, 1, 2 for helm,
// OArm, UArm.
constexpr std::array<std::string_view, 3> kSelectedArmorKeys = {
    keys::SelectedHelm, keys::SelectedOArm, keys::SelectedUArm};

// A kind other than 0 or 1 falls through to the UArm keys, so the kind has to be in range before
// this is called.
std::string ownership_key(int kind, int j) {
    switch (kind) {
        case 0: return keys::InventoryHelm(j);
        case 1: return keys::InventoryOArm(j);
        default: return keys::InventoryUArm(j);
    }
}

// Guards the uses of armorTyp as an index, because SelectArmorTyp stores any number it is given.
bool armor_kind_ok(std::int32_t kind) {
    return kind >= 0 && kind < kArmorKinds;
}

}  // namespace

WeaponButton::WeaponButton() {
    register_int_operation("SelectTooltip", [this](std::int32_t i) { SelectTooltip(i); });
    register_operation("Bay", [this] { Bay(); });
    register_operation("WeaponAktiv", [this] { WeaponAktiv(); });
    register_operation("ShieldAktiv", [this] { ShieldAktiv(); });
    register_int_operation("SelectArmorTyp", [this](std::int32_t i) { SelectArmorTyp(i); });
    register_int_operation("SelectArmor", [this](std::int32_t i) { SelectArmor(i); });
    register_operation("BayArmor", [this] { BayArmor(); });
    register_operation("SelectArmorInventory", [this] { SelectArmorInventory(); });
    register_operation("EnableImage", [this] { EnableImage(); });
}

void WeaponButton::fields(FieldVisitor& v) {
    field(v, "myWeaponTyp", myWeaponTyp);
    field(v, "itemIconButton", itemIconButton);
    field(v, "WeaponName", WeaponName);
    field(v, "cost", cost);
    field(v, "damagetext", damagetext);
    field(v, "staminaCost", staminaCost);
    field(v, "defense", defense);
    field(v, "description", description);
    field(v, "BayButton", BayButton);
    field(v, "SelectButton", SelectButton);
    field(v, "WeaponPrefab", WeaponPrefab);
    field(v, "selectionIndex", selectionIndex);
    field(v, "HowMutchWeapons", HowMutchWeapons);
    field(v, "HowMutchShields", HowMutchShields);
    field(v, "FindPlayerScript", FindPlayerScript);
    field(v, "SelectedButtonScript", SelectedButtonScript);
}

// --- Price tables and what is shown ----------------------------------------

std::vector<std::int32_t>* WeaponButton::table() {
    // Null for armor and None. The other methods use that null to tell panels with a price list
    // from those without one.
    switch (myWeaponTyp) {
        case WeaponTyp::Sword: return &WeaponCost;
        case WeaponTyp::Shield: return &ShieldCost;
        case WeaponTyp::Mixed: return &MixedCost;
        default: return nullptr;
    }
}

// The cast is sound because the other overload changes nothing; it only picks a member.
const std::vector<std::int32_t>* WeaponButton::table() const {
    return const_cast<WeaponButton*>(this)->table();
}

const std::vector<std::int32_t>& WeaponButton::prices() const {
    // Static because a reference to it is returned and must outlive the call. It lets callers ask
    // for a size without testing for a table.
    static const std::vector<std::int32_t> none;
    const auto* t = table();
    return t ? *t : none;
}

std::int32_t WeaponButton::shown_price() const {
    const auto* t = table();
    if (!t) throw StepError("a panel of this kind has no price table");
    return checked_at(*t, selectionIndex, "the price table");
}

// The index must lie within the items and, where a price table exists, within that too. With 6
// items and 4 prices, index 5 is refused; on a panel without a table it passes.
bool WeaponButton::item_index_ok(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= WeaponPrefab.size()) return false;
    const auto* t = table();
    return !t || static_cast<std::size_t>(index) < t->size();
}

// Throws instead of returning null, so the armor methods can use the result directly.
gb::InventoryManager& WeaponButton::catalogue() {
    gb::InventoryManager* c = InventoryManager.get();
    if (!c) throw StepError("no armor catalogue in this scene");
    return *c;
}

// --- Start, frame, end -----------------------------------------------------

void WeaponButton::load_prices(std::vector<std::int32_t>& prices, std::int32_t aktiv,
                               std::int32_t count, bool sword) {
    // Only a flag of exactly 1 selects the stored prices; any other value gives the built-in
    // table, whose length then replaces count.
    if (aktiv == 1) {
        if (count < 0) {
            world().report(this, "start", "a negative number of stored prices; none read");
            // Without this, the cast to an unsigned size below would turn -1 into an enormous
            // length.
            count = 0;
        }
        prices.assign(static_cast<std::size_t>(count), 0);
        Store& store = world().store();
        // A count of 3 reads the keys with indices 0, 1 and 2.
        for (std::int32_t i = 0; i < count; ++i) {
            prices[static_cast<std::size_t>(i)] =
                store.get_int(sword ? keys::SwordCost(i) : keys::ShieldCost(i));
        }
    } else if (sword) {
        prices.assign(kSwordPrices.begin(), kSwordPrices.end());
    } else {
        prices.assign(kShieldPrices.begin(), kShieldPrices.end());
    }
}

void WeaponButton::load_armor(int kind) {
    Store& store = world().store();
    // Ownership is copied from the store into the catalogue's own pieces, where EnableImage and
    // BayArmor read it.
    for (int j = 0; j < catalogue().count(kind); ++j)
        catalogue().piece(kind, j).have = store.get_int(ownership_key(kind, j));
    armorTyp = kind;
    // The saved piece number is taken unchecked; EnableImage, which start calls next, replaces one
    // that is out of range with 0.
    armorNr = store.get_int(kSelectedArmorKeys[static_cast<std::size_t>(kind)]);
}

void WeaponButton::start() {
    // Has to come first: the armor branch below reaches its pieces through this reference.
    if (auto* found = GameManager::Instance(world()).InventoryManager())
        InventoryManager = found->ref_as<gb::InventoryManager>();
    Store& store = world().store();
    switch (myWeaponTyp) {
        case WeaponTyp::Sword:
            selectionIndex = store.get_int(keys::SelectedTooltipWeapon);
            WeaponAktivInt = store.get_int(keys::WeaponAktivInt);
            load_prices(WeaponCost, WeaponAktivInt, HowMutchWeapons, true);
            break;
        case WeaponTyp::Shield:
            selectionIndex = store.get_int(keys::SelectedTooltipShield);
            ShieldAktivInt = store.get_int(keys::ShieldAktivInt);
            load_prices(ShieldCost, ShieldAktivInt, HowMutchShields, false);
            break;
        // Mixed items have no saved position, so selectionIndex keeps the value set through the
        // fields.
        case WeaponTyp::Mixed: MixedCost.assign(kMixedPrices.begin(), kMixedPrices.end()); break;
        default: break;
    }
    // A negative kind means the panel does not sell armor. Armor panels return early because they
    // are drawn from the catalogue and have neither an item index to check nor a price table.
    if (const int kind = armor_kind(myWeaponTyp); kind >= 0) {
        load_armor(kind);
        EnableImage();
        return;
    }
    // Must follow the price loading, since the check compares the index with the length of the
    // table just filled.
    if (!item_index_ok(selectionIndex)) {
        world().report(this, "start",
                       "item " + std::to_string(selectionIndex) + " is beyond the " +
                           std::to_string(WeaponPrefab.size()) + " items or their " +
                           std::to_string(prices().size()) + " prices; showing item 0");
        selectionIndex = 0;
    }
    SetButton();
    ButtonEnable();
}

void WeaponButton::update() {
    // Armor panels stop here, so their buy control is refreshed only when EnableImage runs, not
    // each frame.
    if (!table() || !item_index_ok(selectionIndex)) return;
    set_buy_interactable(ScoreManager::score >= shown_price());
}

void WeaponButton::on_destroy() {
    // Mixed and armor panels save nothing here; an armor choice is stored when it is put on.
    if (myWeaponTyp == WeaponTyp::Sword)
        world().store().set_int(keys::SelectedTooltipWeapon, selectionIndex);
    if (myWeaponTyp == WeaponTyp::Shield)
        world().store().set_int(keys::SelectedTooltipShield, selectionIndex);
}

// --- Swords, shields and mixed items ----------------------------------------

void WeaponButton::SelectTooltip(std::int32_t index) {
    // These cases are ignored without a report; an item that exists but lies beyond the price
    // table is reported below.
    if (index < 0 || index == selectionIndex ||
        static_cast<std::size_t>(index) >= WeaponPrefab.size())
        return;
    if (!item_index_ok(index)) {
        world().report(this, "SelectTooltip",
                       "item " + std::to_string(index) + " has no price; nothing changes");
        return;
    }
    selectionIndex = index;
    SetButton();
    ButtonEnable();
}

// Swords and shields are bought once and keep a price of 0 afterwards. Mixed items keep their
// price and can be bought again.
void WeaponButton::Bay() {
    std::int32_t& score = ScoreManager::score;
    const std::int32_t before = score;
    if (myWeaponTyp == WeaponTyp::Sword || myWeaponTyp == WeaponTyp::Shield) {
        const bool sword = myWeaponTyp == WeaponTyp::Sword;
        std::vector<std::int32_t>& prices = sword ? WeaponCost : ShieldCost;
        std::int32_t& price = checked_at(prices, selectionIndex, "the price table");
        if (score >= price) {
            // The price is copied before it is zeroed through the reference, so the event can
            // still name what was paid.
            const std::int32_t paid = price;
            score -= paid;
            price = 0;
            // An item already owned costs 0 and passes the test above, but is not announced as a
            // purchase.
            if (paid > 0)
                tell_purchase(std::string(sword ? "sword " : "shield ") +
                                  std::to_string(selectionIndex) + shown_name(),
                              paid, before);
        }
        // The table is written whether or not the score was high enough, so the store ends up with
        // the panel's current prices either way.
        Store& store = world().store();
        for (std::size_t i = 0; i < prices.size(); ++i) {
            const auto n = static_cast<int>(i);
            store.set_int(sword ? keys::SwordCost(n) : keys::ShieldCost(n), prices[i]);
        }
    } else if (myWeaponTyp == WeaponTyp::Mixed) {
        const std::int32_t price = checked_at(MixedCost, selectionIndex, "the mixed prices");
        // Computed in 64 bits because the difference may not fit in 32: a score of -2000000000
        // less a price of 1000000000 is -3000000000.
        if (static_cast<std::int64_t>(score) - price >= 0) {
            score -= price;
            // The position in the list decides the effect: 0 adds a potion, 1 raises the health
            // maximum, 2 the stamina maximum. A later position would be paid for without any
            // effect here, so a new item needs its own case.
            switch (selectionIndex) {
                case 0: HealthUse::healthScore += 1; break;
                case 1:
                    HealthAndStaminaPlus::heroHealth += kHealthBonus;
                    // The bonus is already added at this point, so a missing text costs only the
                    // display.
                    HealthText = show_bonus(*this, "HealthScore", HealthAndStaminaPlus::heroHealth);
                    break;
                case 2:
                    HealthAndStaminaPlus::heroStamina += kStaminaBonus;
                    StaminaText =
                        show_bonus(*this, "StaminaScore", HealthAndStaminaPlus::heroStamina);
                    break;
                default: break;
            }
            tell_purchase("item " + std::to_string(selectionIndex) + shown_name(), price, before);
        }
    }
    ButtonEnable();
}

// Bay stores sword prices regardless of this flag, but start reads them back only when it is 1.
// The current price table is left alone; the flag takes effect at the next start.
void WeaponButton::WeaponAktiv() {
    WeaponAktivInt = 1;
    world().store().set_int(keys::WeaponAktivInt, 1);
}

// The same switch for shields, with its own key, so the two kinds can differ in where their prices
// come from.
void WeaponButton::ShieldAktiv() {
    ShieldAktivInt = 1;
    world().store().set_int(keys::ShieldAktivInt, 1);
}

void WeaponButton::SetButton() {
    // Throws both for an index outside the items and for an entry whose object no longer exists,
    // before any text has been changed.
    const WeaponSale* item =
        checked_at(WeaponPrefab, selectionIndex, "the items of this panel").get();
    if (!item) throw StepError("item " + std::to_string(selectionIndex) + " of this panel is gone");
    set_sprite(itemIconButton, item->itemIconButton);
    set_text(WeaponName, item->WeaponName);
    // A panel without a price table leaves its price text as it was, since shown_price would
    // throw.
    if (table()) set_text(cost, "Price: " + std::to_string(shown_price()));
    set_text(damagetext, "Damage: " + std::to_string(item->damage));
    set_text(staminaCost, "Stamina: " + std::to_string(item->staminaCost));
    set_text(defense, "Defense: " + std::to_string(item->defense));
    set_text(description, item->description);
}

void WeaponButton::ButtonEnable() {
    if (!table()) return;
    show_buy(shown_price() != 0);
}

// --- Armor -----------------------------------------------------------------

void WeaponButton::SelectArmorTyp(std::int32_t armorTypNr) {
    // Only remembers the kind; nothing is checked or redrawn until SelectArmor is called, so the
    // kind is set first and the piece second.
    armorTyp = armorTypNr;
}

void WeaponButton::SelectArmor(std::int32_t Nr) {
    armorNr = Nr;
    EnableImage();
}

void WeaponButton::EnableImage() {
    // An unknown kind throws because there is no list to fall back on, while a bad piece number
    // below is reported and replaced.
    if (!armor_kind_ok(armorTyp))
        throw StepError("armor kind " + std::to_string(armorTyp) + " is not 0, 1 or 2");
    const int pieces = catalogue().count(armorTyp);
    // With 4 pieces, 0 to 3 are accepted and 4 falls back to 0.
    if (armorNr < 0 || armorNr >= pieces) {
        world().report(this, "show armor",
                       "armor piece " + std::to_string(armorNr) + " of kind " +
                           std::to_string(armorTyp) + " is beyond its " + std::to_string(pieces) +
                           " pieces; showing piece 0");
        armorNr = 0;
    }
    const SerializableArmorTyp& piece = catalogue().piece(armorTyp, armorNr);
    set_sprite(itemIconButton, piece.itemIconButton);
    set_text(WeaponName, piece.WeaponName);
    set_text(cost, "Price: " + std::to_string(piece.cost));
    set_text(damagetext, "Health: +" + std::to_string(piece.damage));
    set_text(staminaCost, "Stamina: +" + std::to_string(piece.staminaCost));
    set_text(defense, "");
    set_text(description, piece.description);
    // A piece that is owned or costs 0 offers the select control instead of the buy control.
    show_buy(piece.have != 1 && piece.cost != 0);
    // Strictly greater, unlike the item panels: a piece costing 100 needs a score of at least 101.
    // BayArmor applies the same comparison.
    set_buy_interactable(ScoreManager::score > piece.cost);
}

void WeaponButton::BayArmor() {
    gb::FindPlayerScript* link = FindPlayerScript.get();
    // Without a linked player character nothing is bought and the panel is left as it is.
    if (!link || !link->PlayerScript) return;
    if (!armor_kind_ok(armorTyp))
        throw StepError("armor kind " + std::to_string(armorTyp) + " is not 0, 1 or 2");
    SerializableArmorTyp& piece = catalogue().piece(armorTyp, armorNr);
    std::int32_t& score = ScoreManager::score;
    // The buy control's own rule, checked again here: a press that arrives
    // after the score dropped, or for a piece already owned, buys nothing.
    if (piece.have == 1 || piece.cost == 0 || !(score > piece.cost)) {
        // Redraws so that the controls match the current score and ownership after a refused
        // press.
        EnableImage();
        return;
    }
    // piece refers into the catalogue, so the loop below already writes this new flag along with
    // those of the other pieces of the kind.
    piece.have = 1;
    Store& store = world().store();
    for (int j = 0; j < catalogue().count(armorTyp); ++j)
        store.set_int(ownership_key(armorTyp, j), catalogue().piece(armorTyp, j).have);
    // Taken before the deduction, because tell_purchase reads the new score itself.
    const std::int32_t before = score;
    score -= piece.cost;
    tell_purchase("armor " + std::to_string(armorTyp) + "/" + std::to_string(armorNr) + " \"" +
                      piece.WeaponName + "\"",
                  piece.cost, before);
    show_buy(false);
}

void WeaponButton::SelectArmorInventory() {
    gb::FindPlayerScript* link = FindPlayerScript.get();
    HeroCharacter* hero = link ? link->PlayerScript.get() : nullptr;
    // No player character is a quiet no-op, but a character without CharacterArmor is treated as
    // an error and throws before anything is saved.
    if (!hero) return;
    if (!armor_kind_ok(armorTyp))
        throw StepError("armor kind " + std::to_string(armorTyp) + " is not 0, 1 or 2");
    auto* armor = hero->object().get_component<CharacterArmor>();
    if (!armor) throw StepError("the player character wears no CharacterArmor");
    armor->SelectArmor(armorTyp, armorNr);
    // Saved before the row is repainted, because ColorSeletedButton reads the choice back from the
    // store; the other way round it would mark the previous piece.
    world().store().set_int(kSelectedArmorKeys[static_cast<std::size_t>(armorTyp)], armorNr);
    if (gb::SelectedButton* row = SelectedButtonScript.get()) row->ColorSeletedButton();
}

// --- Controls --------------------------------------------------------------

void WeaponButton::show_buy(bool buy) {
    // The two controls get opposite states, and either may be unset without affecting the other.
    if (Object* b = BayButton.get()) b->set_active(buy);
    if (Object* s = SelectButton.get()) s->set_active(!buy);
}

void WeaponButton::set_buy_interactable(bool can_buy) {
    // Does nothing if the object is unset or carries no Button. This changes whether the control
    // can be pressed, not whether it is visible.
    Object* b = BayButton.get();
    if (auto* button = b ? b->get_component<Button>() : nullptr) button->interactable = can_buy;
}

// Returns the name with a leading space and quotes, ready to append after a number, as in: sword 2
// "Name". An index outside the items or a vanished item gives an empty text, so a purchase can
// still be announced.
std::string WeaponButton::shown_name() const {
    if (selectionIndex < 0 || static_cast<std::size_t>(selectionIndex) >= WeaponPrefab.size())
        return "";
    const WeaponSale* item = WeaponPrefab[static_cast<std::size_t>(selectionIndex)].get();
    return item ? " \"" + item->WeaponName + "\"" : "";
}

// Call it after the score was reduced, with the earlier score in before: a price of 100 from 150
// reads "score 150 -> 50".
void WeaponButton::tell_purchase(const std::string& what, std::int32_t price,
                                 std::int32_t before) {
    world().emit_event("shop", "bought " + what + " for " + std::to_string(price) + ": score " +
                                   std::to_string(before) + " -> " +
                                   std::to_string(ScoreManager::score));
}

}  // namespace gb
