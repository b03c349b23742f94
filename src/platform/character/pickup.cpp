/*
 * Runs the one-time collection of an item when something tagged "Player" enters its volume. The
 * sound position and the event text are read from the item's own object, so its removal comes
 * last.
 */
#include "platform/character/pickup.hpp"

#include "platform/engine/audio.hpp"
#include "platform/engine/colliders.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/world.hpp"

namespace gb {

void Pickup::fields(FieldVisitor& v) {
    field(v, "coin", coin);
    field(v, "potion", potion);
    field(v, "pickupSounds", pickupSounds);
}

void Pickup::on_trigger_enter(Collider& other) {
    if (taken_ || !other.object().compare_tag("Player")) return;
    taken_ = true;  // an item is taken once, even if two volumes touch it in one step
    World& w = world();
    if (!pickupSounds.empty()) {
        const auto k = w.random().range(0, static_cast<std::int32_t>(pickupSounds.size()));
        w.service<Audio>().play_at_point(pickupSounds[static_cast<std::size_t>(k)],
                                         object().position());
    }
    // The hooks are shared by all pickups and may be unset; calling an empty std::function would
    // throw, so each is tested first.
    if (potion && add_potion) add_potion();
    if (coin && pay_score) pay_score(kCoinScore);
    w.emit_event("pickup",
                 object().name() + (coin ? " +10 score" : "") + (potion ? " +1 potion" : ""));
    w.remove(object());
}

}  // namespace gb
