#pragma once
// Puts a fixed weapon into an enemy's hand when the enemy starts.

#include "platform/engine/component.hpp"
#include "platform/engine/template_ref.hpp"

namespace gb {

class WeaponSpawnEnemy : public Component {
    GB_COMPONENT(WeaponSpawnEnemy)
public:
    TemplateRef WeaponPrefab;
    Ref<Object> WeaponHandler;

    void fields(FieldVisitor& v) override;
    void start() override;
};

}  // namespace gb
