#pragma once
// A second, shield-only shop panel with a quality label. It shares the
// stored shield prices ("ShieldCost" + i) and the shown position
// ("SelectedTooltipShield") with the shield panel of the shop, keeps its own
// price table (never a built-in one) and carries two maintenance controls:
// Monye (+500 score) and SaveRestart (wipes the saved progress and writes
// the reset price table).
//
// A saved position beyond its shields is reported and shield 0 shown; a
// reset table shorter than the price table is reported and wipes nothing.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/engine/component.hpp"
#include "platform/engine/math.hpp"

namespace gb {

class Image;
class ScreenText;
class WeaponSale;

class TooltipShield : public Component {
    GB_COMPONENT(TooltipShield)
public:
    enum class Quality : std::int32_t { Common, Uncommon, Rare, Epic, Legendery, Artifact };
    static Color quality_colour(Quality quality);

    TooltipShield();

    Quality quality = Quality::Common;
    Ref<Image> itemIconButton;
    Ref<ScreenText> WeaponName;
    Ref<ScreenText> cost;
    Ref<ScreenText> damagetext;
    Ref<ScreenText> staminaCost;
    Ref<ScreenText> defense;
    Ref<ScreenText> description;
    Ref<ScreenText> qualityText;
    Ref<Object> BayButton;
    Ref<Object> SelectButton;
    std::vector<Ref<WeaponSale>> WeaponPrefab;
    std::int32_t selectionIndex = 0;
    std::vector<std::int32_t> WeaponCost;
    std::vector<std::int32_t> WeaponCost2;

    void fields(FieldVisitor& v) override;
    void start() override;
    void update() override;
    void on_destroy() override;

    void SelectTooltip(std::int32_t index);
    void Bay();
    void Monye();
    void SaveRestart();

private:
    void SetButton();
    void ButtonEnable();
    bool index_ok(std::int32_t index) const;
};

std::span<const std::string_view> enum_members(TooltipShield::Quality);

}  // namespace gb
