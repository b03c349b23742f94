#pragma once
// The armor the hero wears: one helm, one pair of upper-arm pieces and one
// pair of lower-arm pieces, shown on the hero's models and counted in its
// maxima. A worn piece adds its health bonus (`damage`) to maximum and
// current health and its stamina bonus to maximum stamina; taking it off
// takes the two bonuses off the maxima again.
//
// The saved pieces are put on in the hero's first frame, after every start
// hook has run, so the base maxima (assigned when the hero starts) always
// come first and the bonuses on top of them. Only a piece this component
// added is ever taken off again. A saved piece number beyond the catalogue or
// the models is reported and piece 0 is worn instead.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/engine/component.hpp"

namespace gb {

class HeroCharacter;
class InventoryManager;

class CharacterArmor : public Component {
    GB_COMPONENT(CharacterArmor)
public:
    std::vector<Ref<Object>> helms;
    std::vector<Ref<Object>> oArmsR;
    std::vector<Ref<Object>> oArmsL;
    std::vector<Ref<Object>> uArmsR;
    std::vector<Ref<Object>> uArmsL;

    void fields(FieldVisitor& v) override;
    void start() override;
    void update() override;

    // Puts on piece objectNr of kind armorTyp (0 helm, 1 upper arm, 2 lower
    // arm), taking off the piece of that kind worn before; other kinds do nothing.
    void SelectArmor(std::int32_t armorTyp, std::int32_t objectNr);

    // The piece of a kind this component has put on, if any.
    std::optional<std::int32_t> worn(int armorTyp) const;

private:
    void put_on_saved();
    void HealthAndStaminaMinus(std::int32_t armorTyp, std::int32_t objectNr);
    void HealthAndStaminaPlus(std::int32_t armorTyp, std::int32_t objectNr);
    HeroCharacter& hero();
    gb::InventoryManager& catalogue();

    std::int32_t selectionIndex = 0;
    Ref<HeroCharacter> HeroScript;
    Ref<gb::InventoryManager> InventoryManager;
    std::array<std::optional<std::int32_t>, 3> worn_;
    bool saved_pending_ = false;
};

}  // namespace gb
