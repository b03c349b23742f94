/*
 * Repaints a row of images from the saved choice of one equipment kind, once at start and again
 * whenever the colouring operation is called. Each pass reads the store afresh, so a choice must
 * be saved before the call for the row to show it.
 */
#include "economy/shop/selected_button.hpp"

#include <optional>
#include <string_view>

#include "economy/progress_keys.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/world.hpp"
#include "platform/ui/controls.hpp"

namespace gb {

namespace {

constexpr Color kBlue{0, 0, 1, 1};
constexpr Color kWhite{1, 1, 1, 1};

// Kinds without a saved choice give nothing, and the caller then leaves the row's colours alone.
std::optional<std::string_view> saved_key(WeaponTyp kind) {
    switch (kind) {
        case WeaponTyp::Sword: return keys::SelectedWeapon;
        case WeaponTyp::Shield: return keys::SelectedShields;
        case WeaponTyp::Helm: return keys::SelectedHelm;
        case WeaponTyp::OArm: return keys::SelectedOArm;
        case WeaponTyp::UArm: return keys::SelectedUArm;
        default: return std::nullopt;
    }
}

}  // namespace

SelectedButton::SelectedButton() {
    register_operation("ColorSeletedButton", [this] { ColorSeletedButton(); });
}

void SelectedButton::fields(FieldVisitor& v) {
    field(v, "myWeaponTyp", myWeaponTyp);
    field(v, "Buttons", Buttons);
}

void SelectedButton::start() {
    ColorSeletedButton();
}

void SelectedButton::ColorSeletedButton() {
    const auto key = saved_key(myWeaponTyp);
    if (!key) return;
    const std::int32_t index = world().store().get_int(*key);
    // Kept even when it lies outside the row, so highlighted() can return an index that has no
    // blue image.
    selectionIndex = index;
    // The sign is tested before the cast, since -1 would turn into a huge unsigned number. With 4
    // images, 0 to 3 are inside.
    const bool inside = index >= 0 && static_cast<std::size_t>(index) < Buttons.size();
    if (!inside) {
        world().report(this, "ColorSeletedButton",
                       "saved " + std::string(*key) + " " + std::to_string(index) +
                           " is beyond the row of " + std::to_string(Buttons.size()) + " images");
    }
    Image* chosen = inside ? Buttons[static_cast<std::size_t>(index)].get() : nullptr;
    if (chosen) chosen->color = kBlue;
    for (const Ref<Image>& entry : Buttons) {
        Image* image = entry.get();
        if (image && image != chosen) image->color = kWhite;
    }
}

}  // namespace gb
