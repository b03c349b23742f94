/*
 * Puts the saved armor on the hero and keeps the bonuses in step with it. start() finds the hero
 * and the catalogue and arms a flag, the first update() after it reads one saved piece number per
 * kind, and SelectArmor does each change. The numbers in worn_ decide which bonus is taken off
 * before the next one is added, so the maxima must change through SelectArmor alone.
 */
#include "economy/character_armor.hpp"

#include "economy/game_manager.hpp"
#include "economy/inventory_manager.hpp"
#include "economy/progress_keys.hpp"
#include "platform/character/hero_character.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/world.hpp"

namespace gb {

namespace {

// Indexed by armor kind, so the order must match the cases in SelectArmor.
constexpr std::array<std::string_view, 3> kSavedKeys = {keys::SelectedHelm, keys::SelectedOArm,
                                                        keys::SelectedUArm};

// An index past the list or an empty reference is skipped, so a left list shorter than the right
// one does no harm.
void show(const std::vector<Ref<Object>>& models, std::size_t j, bool active) {
    if (j >= models.size()) return;
    if (Object* model = models[j].get()) model->set_active(active);
}

}  // namespace

void CharacterArmor::fields(FieldVisitor& v) {
    field(v, "helms", helms);
    field(v, "oArmsR", oArmsR);
    field(v, "oArmsL", oArmsL);
    field(v, "uArmsR", uArmsR);
    field(v, "uArmsL", uArmsL);
}

void CharacterArmor::start() {
    HeroCharacter* character = object().get_component_in_children<HeroCharacter>();
    if (character) HeroScript = character->ref_as<HeroCharacter>();
    // When Instance has to make a bare manager, this returns null and start ends in the second
    // error below.
    if (auto* found = GameManager::Instance(world()).InventoryManager())
        InventoryManager = found->ref_as<gb::InventoryManager>();
    if (!character) throw StepError("no player character on '" + object().path() + "' or below");
    if (!InventoryManager)
        throw StepError("the game manager of this scene has no armor catalogue");
    // Reached only when both lookups succeeded; after an error update() has nothing to put on.
    saved_pending_ = true;
}

void CharacterArmor::update() {
    if (!saved_pending_) return;
    // Cleared before the work, so a failure is not tried again every frame.
    saved_pending_ = false;
    put_on_saved();
}

void CharacterArmor::put_on_saved() {
    Store& store = world().store();
    for (int kind = 0; kind < kArmorKinds; ++kind) {
        const std::string_view key = kSavedKeys[static_cast<std::size_t>(kind)];
        // A kind never saved wears piece 0.
        const std::int32_t piece = store.has_key(key) ? store.get_int(key) : 0;
        selectionIndex = piece;
        // One kind failing (a broken catalogue) leaves the others worn.
        world().guarded(this, "put on the saved armor", [&] { SelectArmor(kind, piece); });
    }
}

// Empty both for an unknown kind and for a kind with nothing on.
std::optional<std::int32_t> CharacterArmor::worn(int armorTyp) const {
    if (armorTyp < 0 || armorTyp >= kArmorKinds) return std::nullopt;
    return worn_[static_cast<std::size_t>(armorTyp)];
}

void CharacterArmor::SelectArmor(std::int32_t armorTyp, std::int32_t objectNr) {
    const std::vector<Ref<Object>>* right = nullptr;
    const std::vector<Ref<Object>>* left = nullptr;
    switch (armorTyp) {
        case 0: right = left = &helms; break;
        case 1: right = &oArmsR, left = &oArmsL; break;
        case 2: right = &uArmsR, left = &uArmsL; break;
        default: return;
    }
    // A piece needs both a model and a catalogue entry: with 5 models and 4 entries, number 4 is
    // reported and becomes 0.
    const auto models = static_cast<std::int32_t>(right->size());
    const std::int32_t pieces = catalogue().count(armorTyp);
    if (objectNr < 0 || objectNr >= models || objectNr >= pieces) {
        world().report(this, "put on armor",
                       "armor piece " + std::to_string(objectNr) + " of kind " +
                           std::to_string(armorTyp) + " is beyond its " +
                           std::to_string(std::min(models, pieces)) +
                           " pieces; wearing piece 0 instead");
        objectNr = 0;
        // Thrown before anything is taken off, so the worn piece and its bonus stay.
        if (models == 0 || pieces == 0)
            throw StepError("armor kind " + std::to_string(armorTyp) + " has no pieces");
    }
    auto& worn = worn_[static_cast<std::size_t>(armorTyp)];
    if (worn) HealthAndStaminaMinus(armorTyp, *worn);
    // Emptied until the new bonus is in, so an error in between cannot make a later call subtract
    // the old bonus twice.
    worn.reset();
    // Hides the whole list, because on the first call nothing records which models are showing.
    for (std::size_t j = 0; j < right->size(); ++j) {
        show(*right, j, false);
        show(*left, j, false);
    }
    show(*right, static_cast<std::size_t>(objectNr), true);
    show(*left, static_cast<std::size_t>(objectNr), true);
    HealthAndStaminaPlus(armorTyp, objectNr);
    worn = objectNr;
}

// Reads the bonus from the catalogue again, so a piece's numbers must not change while it is worn.
void CharacterArmor::HealthAndStaminaMinus(std::int32_t armorTyp, std::int32_t objectNr) {
    const SerializableArmorTyp& piece = catalogue().piece(armorTyp, objectNr);
    HeroCharacter& h = hero();
    h.maxHealth -= static_cast<float>(piece.damage);
    h.maxStamina -= static_cast<float>(piece.staminaCost);
}

// Both lookups come before the first change, so a failed one leaves the hero untouched. With
// damage 20, health 60 of 100 becomes 80 of 120.
void CharacterArmor::HealthAndStaminaPlus(std::int32_t armorTyp, std::int32_t objectNr) {
    const SerializableArmorTyp& piece = catalogue().piece(armorTyp, objectNr);
    HeroCharacter& h = hero();
    h.maxHealth += static_cast<float>(piece.damage);
    h.health += static_cast<float>(piece.damage);
    h.maxStamina += static_cast<float>(piece.staminaCost);
    world().emit_event("armor", "wears " + piece.WeaponName + " (health +" +
                                    std::to_string(piece.damage) + ", stamina +" +
                                    std::to_string(piece.staminaCost) + ")");
}

HeroCharacter& CharacterArmor::hero() {
    HeroCharacter* h = HeroScript.get();
    if (!h) throw StepError("no player character to wear the armor");
    return *h;
}

gb::InventoryManager& CharacterArmor::catalogue() {
    gb::InventoryManager* c = InventoryManager.get();
    if (!c) throw StepError("no armor catalogue");
    return *c;
}

}  // namespace gb
