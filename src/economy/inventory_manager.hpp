#pragma once
// The armor catalogue: one list of pieces per armor kind (0 helms, 1 upper
// arms, 2 lower arms). It sits on the game manager's object of each scene
// that shows armor; the shop reloads the `have` flags from saved progress.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/component.hpp"

namespace gb {

inline constexpr int kArmorKinds = 3;

struct SerializableArmorTyp {
    std::string itemIconButton;  // sprite name
    std::string WeaponName;
    std::int32_t cost = 0;         // 0: free, counts as owned in the shop
    std::int32_t damage = 0;       // health bonus while worn
    std::int32_t staminaCost = 0;  // stamina bonus while worn
    std::int32_t defense = 0;
    std::string description;
    std::int32_t have = 0;  // 1: owned

    void fields(FieldVisitor& v);
};

struct SerializableInventory {
    std::string armorName;
    std::vector<SerializableArmorTyp> ArmorTyp;

    void fields(FieldVisitor& v);
};

class InventoryManager : public Component {
    GB_COMPONENT(InventoryManager)
public:
    std::vector<SerializableInventory> Inventory;

    void fields(FieldVisitor& v) override;

    // Checked access: a kind or piece number beyond the catalogue ends the step.
    std::vector<SerializableArmorTyp>& pieces(int armorTyp);
    SerializableArmorTyp& piece(int armorTyp, int objectNr);
    // The number of pieces of a kind; 0 for a kind the catalogue lacks.
    int count(int armorTyp) const;
};

}  // namespace gb
