/*
 * Drives a shield panel in which the price table doubles as the ownership record: a price of 0
 * means the shield is owned. start fills the table from the store, selecting redraws the panel for
 * another index, and buying sets one price to 0 and writes the table back. The frame update only
 * decides whether the buy control can be pressed. Shields and prices are parallel lists, so an
 * index is usable only when both cover it.
 */
#include "economy/shop/tooltip_shield.hpp"

#include <array>

#include "economy/progress_keys.hpp"
#include "economy/score_manager.hpp"
#include "economy/shop/shop_texts.hpp"
#include "economy/weapon_sale.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/world.hpp"
#include "platform/ui/controls.hpp"

namespace gb {

namespace {
constexpr std::array<std::string_view, 6> kQualities = {"Common", "Uncommon",  "Rare",
                                                        "Epic",   "Legendery", "Artifact"};
}

std::span<const std::string_view> enum_members(TooltipShield::Quality) {
    return kQualities;
}

Color TooltipShield::quality_colour(Quality q) {
    switch (q) {
        case Quality::Common: return {0, 0, 1, 1};
        case Quality::Uncommon: return {1, 0, 0, 1};
        case Quality::Rare: return {1, 235.0f / 255.0f, 4.0f / 255.0f, 1};
        case Quality::Epic: return {1, 0, 1, 1};
        case Quality::Legendery: return {0, 1, 0, 1};
        case Quality::Artifact: return {0.5f, 0.5f, 0.5f, 1};
    }
    // Reached only by a number outside the six enumerators; such a quality is drawn in white.
    return {1, 1, 1, 1};
}

TooltipShield::TooltipShield() {
    register_int_operation("SelectTooltip", [this](std::int32_t i) { SelectTooltip(i); });
    register_operation("Bay", [this] { Bay(); });
    register_operation("Monye", [this] { Monye(); });
    register_operation("SaveRestart", [this] { SaveRestart(); });
}

void TooltipShield::fields(FieldVisitor& v) {
    field(v, "quality", quality);
    field(v, "itemIconButton", itemIconButton);
    field(v, "WeaponName", WeaponName);
    field(v, "cost", cost);
    field(v, "damagetext", damagetext);
    field(v, "staminaCost", staminaCost);
    field(v, "defense", defense);
    field(v, "description", description);
    field(v, "qualityText", qualityText);
    field(v, "BayButton", BayButton);
    field(v, "SelectButton", SelectButton);
    field(v, "WeaponPrefab", WeaponPrefab);
    field(v, "WeaponCost", WeaponCost);
    field(v, "WeaponCost2", WeaponCost2);
}

// With 5 shields and 4 prices, index 4 fails here although the shield exists, because it could not
// be priced.
bool TooltipShield::index_ok(std::int32_t index) const {
    return index >= 0 && static_cast<std::size_t>(index) < WeaponPrefab.size() &&
           static_cast<std::size_t>(index) < WeaponCost.size();
}

void TooltipShield::start() {
    Store& store = world().store();
    selectionIndex = store.get_int(keys::SelectedTooltipShield);
    // The stored prices replace those set through the fields, but the length of that list still
    // decides how many keys are read: 3 entries read indices 0 to 2.
    for (std::size_t i = 0; i < WeaponCost.size(); ++i)
        WeaponCost[i] = store.get_int(keys::ShieldCost(static_cast<int>(i)));
    // Checked after the prices are loaded and before anything is drawn, because SetButton and
    // ButtonEnable both look up the tables by this index.
    if (!index_ok(selectionIndex)) {
        world().report(this, "start",
                       "saved shield " + std::to_string(selectionIndex) + " is beyond the " +
                           std::to_string(std::min(WeaponPrefab.size(), WeaponCost.size())) +
                           " shields of this panel; showing shield 0");
        selectionIndex = 0;
    }
    SetButton();
    ButtonEnable();
}

// Runs each frame because the score is class-wide and can change without this panel being told.
void TooltipShield::update() {
    if (!index_ok(selectionIndex)) return;
    Object* b = BayButton.get();
    if (auto* button = b ? b->get_component<Button>() : nullptr)
        button->interactable =
            ScoreManager::score >= WeaponCost[static_cast<std::size_t>(selectionIndex)];
}

// Only the shown position is saved here; prices are written at the moment of a purchase or a wipe.
void TooltipShield::on_destroy() {
    world().store().set_int(keys::SelectedTooltipShield, selectionIndex);
}

void TooltipShield::SelectTooltip(std::int32_t index) {
    // A negative index, the one already shown and one past the last shield are ignored silently.
    // Only a shield that exists but has no price is reported.
    if (index < 0 || index == selectionIndex ||
        static_cast<std::size_t>(index) >= WeaponPrefab.size())
        return;
    if (!index_ok(index)) {
        world().report(this, "SelectTooltip",
                       "shield " + std::to_string(index) + " has no price; nothing changes");
        return;
    }
    selectionIndex = index;
    SetButton();
    ButtonEnable();
}

void TooltipShield::Bay() {
    std::int32_t& price = checked_at(WeaponCost, selectionIndex, "the shield prices");
    std::int32_t& score = ScoreManager::score;
    // An exact match is enough: a score of 150 buys a shield priced 150 and leaves 0.
    if (score < price) return;
    // Both values are copied because score and price are references that the next lines overwrite;
    // the event text needs the old numbers.
    const std::int32_t before = score, paid = price;
    score -= paid;
    price = 0;
    Store& store = world().store();
    // The whole table is written, so the keys of shields that were not bought are filled with
    // their current prices too.
    for (std::size_t i = 0; i < WeaponCost.size(); ++i)
        store.set_int(keys::ShieldCost(static_cast<int>(i)), WeaponCost[i]);
    // Pressing buy on an owned shield passes with a price of 0, costs nothing and sends no event.
    if (paid > 0) {
        world().emit_event("shop", "bought shield " + std::to_string(selectionIndex) + " for " +
                                       std::to_string(paid) + ": score " + std::to_string(before) +
                                       " -> " + std::to_string(score));
    }
    ButtonEnable();
}

void TooltipShield::Monye() {
    ScoreManager::score += 500;
}

void TooltipShield::SaveRestart() {
    if (WeaponCost2.size() < WeaponCost.size()) {
        // Checked before anything is deleted: a half-done wipe would be worse than none.
        throw StepError("the reset table has " + std::to_string(WeaponCost2.size()) +
                        " prices for " + std::to_string(WeaponCost.size()) +
                        " shields; nothing was wiped");
    }
    Store& store = world().store();
    // This removes the keys of the whole store, not just the shield prices, so the reset prices
    // have to be written after it.
    store.delete_all();
    // The counter in memory must be cleared as well, since a ScoreManager being destroyed writes
    // it back to the store.
    ScoreManager::score = 0;
    // Runs over the length of the price table; further entries of the reset table are not used.
    for (std::size_t i = 0; i < WeaponCost.size(); ++i) {
        WeaponCost[i] = WeaponCost2[i];
        store.set_int(keys::ShieldCost(static_cast<int>(i)), WeaponCost[i]);
    }
    world().emit_event("shop", "saved progress wiped; score 0");
}

void TooltipShield::SetButton() {
    const WeaponSale* shield = checked_at(WeaponPrefab, selectionIndex, "the shields").get();
    if (!shield) throw StepError("shield " + std::to_string(selectionIndex) + " is gone");
    set_sprite(itemIconButton, shield->itemIconButton);
    set_text(WeaponName, shield->WeaponName);
    set_text(cost, "Price: " + std::to_string(checked_at(WeaponCost, selectionIndex, "prices")));
    set_text(damagetext, "Damage: " + std::to_string(shield->damage));
    set_text(staminaCost, "Stamina: " + std::to_string(shield->staminaCost));
    set_text(defense, "Defense: " + std::to_string(shield->defense));
    set_text(description, shield->description);
    // A quality outside the named grades is shown as its plain number instead of reading past the
    // name table.
    const auto grade = static_cast<std::size_t>(quality);
    set_text(qualityText, grade < kQualities.size() ? std::string(kQualities[grade])
                                                    : std::to_string(static_cast<int>(quality)));
    if (ScreenText* q = qualityText.get()) q->color = quality_colour(quality);
}

// An owned shield, priced 0, offers the select control, any other the buy control, so the two are
// not shown together.
void TooltipShield::ButtonEnable() {
    const bool buy = checked_at(WeaponCost, selectionIndex, "the shield prices") != 0;
    if (Object* b = BayButton.get()) b->set_active(buy);
    if (Object* s = SelectButton.get()) s->set_active(!buy);
}

}  // namespace gb
