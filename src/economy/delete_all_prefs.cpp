/*
 * Offers the operation "Delete", which empties the progress store of the component's world.
 */
#include "economy/delete_all_prefs.hpp"

#include "platform/engine/world.hpp"

namespace gb {

DeleteAllPrefs::DeleteAllPrefs() {
    register_operation("Delete", [this] { Delete(); });
}

void DeleteAllPrefs::Delete() {
    world().store().delete_all();
}

}  // namespace gb
