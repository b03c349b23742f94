/*
 * Finds or makes the manager through one static reference, which awake() sets, so the manager that
 * woke last is the current one.
 */
#include "economy/game_manager.hpp"

#include "economy/inventory_manager.hpp"
#include "platform/engine/world.hpp"

namespace gb {

GameManager& GameManager::Instance(World& world) {
    GameManager* current = m_Instance.get();
    // A manager from another world does not count; this world then gets its own.
    if (current && &current->world() == &world) return *current;
    Object& made = world.create_object(std::string(kObjectName));
    made.add_component<GameManager>();  // becomes the instance when it wakes up
    // Relies on awake() having run inside add_component.
    current = m_Instance.get();
    if (!current || &current->object() != &made)
        throw StepError("the new game manager did not wake up");
    return *current;
}

gb::InventoryManager* GameManager::InventoryManager() {
    if (auto* kept = m_InventoryManager.get()) return kept;
    auto* found = object().get_component<gb::InventoryManager>();
    if (found) m_InventoryManager = found->ref_as<gb::InventoryManager>();
    // A miss is not remembered, so a catalogue added later is still found.
    return found;
}

void GameManager::awake() {
    m_Instance = ref_as<GameManager>();
}

}  // namespace gb
