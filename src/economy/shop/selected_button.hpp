#pragma once
// A row of item images on a selection screen: the image of the saved choice
// of its kind is painted blue, every other one white. It follows the saved
// choice, so it changes only once a choice has been saved. A saved index
// beyond the row is reported and nothing is painted blue.

#include <cstdint>
#include <vector>

#include "economy/weapon_typ.hpp"
#include "platform/engine/component.hpp"

namespace gb {

class Image;

class SelectedButton : public Component {
    GB_COMPONENT(SelectedButton)
public:
    SelectedButton();

    WeaponTyp myWeaponTyp = WeaponTyp::None;
    std::vector<Ref<Image>> Buttons;

    void fields(FieldVisitor& v) override;
    void start() override;
    void ColorSeletedButton();

    std::int32_t highlighted() const { return selectionIndex; }

private:
    std::int32_t selectionIndex = 0;
};

}  // namespace gb
