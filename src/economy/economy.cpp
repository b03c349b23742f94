#include "economy/economy.hpp"

#include "economy/delete_all_prefs.hpp"

namespace gb {

void register_economy_components(ComponentRegistry& registry) {
    registry.add<DeleteAllPrefs>();
}

}  // namespace gb
