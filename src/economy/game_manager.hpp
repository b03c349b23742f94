#pragma once
// The class-wide way to the scene's armor catalogue. A scene that shows armor
// carries a game manager object with an InventoryManager; asked for in a
// scene without one, a bare "[GameManager]" object is made (no catalogue).
// The manager belongs to its scene and goes with it.

#include <string_view>

#include "platform/engine/component.hpp"

namespace gb {

class InventoryManager;

class GameManager : public Component {
    GB_COMPONENT(GameManager)
public:
    static constexpr std::string_view kObjectName = "[GameManager]";

    // The current manager of `world`, made on demand.
    static GameManager& Instance(World& world);
    // The catalogue on the manager's own object; nullptr when it has none.
    gb::InventoryManager* InventoryManager();

    void awake() override;
    static void reset() { m_Instance.reset(); }

private:
    static inline Ref<GameManager> m_Instance;
    Ref<gb::InventoryManager> m_InventoryManager;
};

}  // namespace gb
