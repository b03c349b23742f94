#pragma once
// The shop's item panel: shows one item of its kind at a time (icon, name,
// price, stats) with a buy control while the item is not owned and a select
// control once it is. Swords and shields are owned when their price is 0;
// armor pieces by the catalogue's ownership flag (or a price of 0); mixed
// items (potion, health bonus, stamina bonus) can be bought again and again.
//
// Sword and shield prices come from the built-in tables until WeaponAktiv /
// ShieldAktiv has been called once; from then on from the "SwordCost" and
// "ShieldCost" keys, which every purchase attempt writes.
//
// Sound limits the panel adds to what its controls promise: an armor piece
// is bought only while the score exceeds its price and only once; a saved
// view position, an editor index or an armor piece number beyond the lists
// is reported and item 0 shown instead.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "economy/weapon_typ.hpp"
#include "platform/engine/component.hpp"

namespace gb {

class Image;
class ScreenText;
class WeaponSale;
class FindPlayerScript;
class SelectedButton;
class InventoryManager;

class WeaponButton : public Component {
    GB_COMPONENT(WeaponButton)
public:
    // Built-in price tables; entry 0 of swords and shields is owned from the start.
    static constexpr std::array<std::int32_t, 13> kSwordPrices = {
        0, 200, 400, 600, 800, 1000, 1200, 1400, 1600, 1800, 2000, 2200, 2400};
    static constexpr std::array<std::int32_t, 7> kShieldPrices = {0,    200,  500, 800,
                                                                  1100, 1400, 1700};
    static constexpr std::array<std::int32_t, 3> kMixedPrices = {50, 300, 300};
    static constexpr float kHealthBonus = 5.0f;
    static constexpr float kStaminaBonus = 10.0f;

    WeaponButton();

    WeaponTyp myWeaponTyp = WeaponTyp::None;
    Ref<Image> itemIconButton;
    Ref<ScreenText> WeaponName;
    Ref<ScreenText> cost;
    Ref<ScreenText> damagetext;
    Ref<ScreenText> staminaCost;
    Ref<ScreenText> defense;
    Ref<ScreenText> description;
    Ref<Object> BayButton;
    Ref<Object> SelectButton;
    std::vector<Ref<WeaponSale>> WeaponPrefab;
    std::int32_t selectionIndex = 0;
    std::int32_t HowMutchWeapons = 0;
    std::int32_t HowMutchShields = 0;
    Ref<ScreenText> HealthText;
    Ref<ScreenText> StaminaText;
    Ref<gb::FindPlayerScript> FindPlayerScript;
    Ref<gb::SelectedButton> SelectedButtonScript;

    void fields(FieldVisitor& v) override;
    void start() override;
    void update() override;
    void on_destroy() override;

    void SelectTooltip(std::int32_t index);
    void Bay();
    void WeaponAktiv();
    void ShieldAktiv();
    void SelectArmorTyp(std::int32_t armorTypNr);
    void SelectArmor(std::int32_t Nr);
    void BayArmor();
    void SelectArmorInventory();
    void EnableImage();

    // What the panel holds, for tests and the timeline.
    const std::vector<std::int32_t>& prices() const;
    std::int32_t shown_price() const;
    std::int32_t armor_kind_shown() const { return armorTyp; }
    std::int32_t armor_piece_shown() const { return armorNr; }

private:
    void SetButton();
    void ButtonEnable();
    void load_prices(std::vector<std::int32_t>& table, std::int32_t aktiv, std::int32_t count,
                     bool sword);
    void load_armor(int kind);
    void show_buy(bool buy);
    void set_buy_interactable(bool can_buy);
    // The shown non-armor item's index, checked against the items and the prices.
    bool item_index_ok(std::int32_t index) const;
    std::vector<std::int32_t>* table();
    const std::vector<std::int32_t>* table() const;
    gb::InventoryManager& catalogue();
    // The shown item's name in quotes, for the timeline; empty when there is none.
    std::string shown_name() const;
    void tell_purchase(const std::string& what, std::int32_t price, std::int32_t before);

    std::vector<std::int32_t> WeaponCost;
    std::vector<std::int32_t> ShieldCost;
    std::vector<std::int32_t> MixedCost;
    std::int32_t WeaponAktivInt = 0;
    std::int32_t ShieldAktivInt = 0;
    std::int32_t armorTyp = 0;
    std::int32_t armorNr = 0;
    Ref<gb::InventoryManager> InventoryManager;
};

}  // namespace gb
