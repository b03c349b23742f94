/*
 * Loads a numbered model, places it at the spawn point and passes its stats to the hero above. The
 * base class runs the whole sequence and asks the sword or shield subclass for its index, its save
 * key, its slot on the handler and the relay call to make. The index is a static of each subclass,
 * so attach points of the same kind share it, and it must be set before WeaponSpawndFunktion runs.
 */
#include "economy/weapon_spawn.hpp"

#include "economy/progress_keys.hpp"
#include "economy/select_button.hpp"
#include "economy/weapon_relay.hpp"
#include "economy/weapon_sale.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/world.hpp"

namespace gb {

ModelAttachPoint::ModelAttachPoint() {
    register_operation("WeaponSpawndFunktion", [this] { WeaponSpawndFunktion(); });
}

void ModelAttachPoint::fields(FieldVisitor& v) {
    field(v, "spawnPoints", spawnPoints);
    field(v, "FolderName", FolderName);
}

void ModelAttachPoint::start() {
    // index() returns a reference, so this overwrites the subclass's static with the saved choice
    // before the first model is placed.
    index() = world().store().get_int(saved_key());
    WeaponSpawndFunktion();
    Object* inventory = world().find_with_tag("Inventory");
    if (auto* handler = inventory ? inventory->get_component<gb::SelectButton>() : nullptr) {
        SelectButtonScript = handler->ref_as<gb::SelectButton>();
        register_with(*handler);
    }
}

void ModelAttachPoint::WeaponSpawndFunktion() {
    World& w = world();
    Object* point = spawnPoints.get();
    if (!point) throw StepError("no spawn point set");
    std::string path = FolderName + "/" + std::to_string(index());
    TemplateRef model = w.load_template(path);
    if (!model && index() != 0) {
        // A saved choice beyond the folder (an older or edited save): show the first model.
        w.report(this, "spawn", "no model at '" + path + "'; showing model 0 instead");
        // Changes the shared static, so the relay call below reports 0 too; the stored key is not
        // touched here.
        index() = 0;
        path = FolderName + "/0";
        model = w.load_template(path);
    }
    if (!model) throw StepError("no model at '" + path + "'");
    Object& placed = w.instantiate(model, point->pose(), point);
    Container(placed);
    // The search starts at this object and stops at the nearest WeaponRelay, even if the model
    // carries no WeaponSale. With no relay above, the model is still placed but no stats are
    // passed on.
    for (Object* up = &object(); up; up = up->parent()) {
        if (auto* hero = up->get_component<WeaponRelay>()) {
            if (auto* item = placed.get_component<WeaponSale>()) relay(*hero, *item);
            break;
        }
    }
}

// Rebuilds the list from the live children; those already awaiting removal are left out so that
// they are not taken for the held model. With children old and new, index 0 is old, which is
// removed, and the list ends as just new.
void ModelAttachPoint::Container(Object& placed) {
    models.clear();
    for (Object* child : object().children()) {
        if (!child->removal_pending()) models.push_back(child->ref());
    }
    const auto first = static_cast<std::size_t>(selectionIndex2);
    if (first >= models.size()) return;
    // Only what was held before goes: the model just placed always stays.
    if (Object* old = models[first].get(); old && old != &placed) {
        world().remove(*old);
        models.erase(models.begin() + static_cast<std::ptrdiff_t>(first));
    }
}

std::string_view WeaponSpawn::saved_key() const {
    return keys::SelectedWeapon;
}

void WeaponSpawn::register_with(gb::SelectButton& handler) {
    handler.WeaponSpawnScript = ref_as<WeaponSpawn>();
}

void WeaponSpawn::relay(WeaponRelay& hero, const WeaponSale& item) {
    hero.take_sword(item, selectionIndex);
}

std::string_view ShieldSpawn::saved_key() const {
    return keys::SelectedShields;
}

void ShieldSpawn::register_with(gb::SelectButton& handler) {
    handler.ShieldSpawnScript = ref_as<ShieldSpawn>();
}

void ShieldSpawn::relay(WeaponRelay& hero, const WeaponSale& item) {
    hero.take_shield(item, selectionIndex);
}

}  // namespace gb
