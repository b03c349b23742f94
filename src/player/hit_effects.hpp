#pragma once
// Reactions to weapon hits and timed ends:
//   InstantiatePrefab  a destructible object (weapon contacts play a hit
//                      sound and particles and take hit points; at none left
//                      it is replaced by its broken version and may throw out
//                      an item), or a one-shot item dropper that removes
//                      itself when it starts
//   EnableDestroy      removes or switches off its object when it starts
//   FadeOutAnim        a marker with no behaviour
// A weapon is an object tagged "Weapon" whose volume reaches the
// destructible's trigger volume.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/component.hpp"
#include "platform/engine/math.hpp"
#include "platform/engine/template_ref.hpp"

namespace gb {

class InstantiatePrefab : public Component {
    GB_COMPONENT(InstantiatePrefab)
public:
    bool SpawnByStart = false;
    bool SpawnAfterTrigger = false;
    bool DestroyontherObject = false;
    Ref<Object> destructibleObject;
    std::int32_t HP = 100;
    std::int32_t damage = 25;
    TemplateRef ObjectReplace;
    TemplateRef ParticleObject;
    std::vector<TemplateRef> ItemDropAfterDead;
    float ItemLifeTime = 5;
    std::vector<std::string> SoundHit;
    std::string SoundDestruct;

    void fields(FieldVisitor& v) override;
    void start() override;
    void on_trigger_enter(Collider& other) override;

    void AddParticle(const Vec3& position);
    // Broken by a weapon; it is gone at the end of the frame.
    bool broken() const { return broken_; }

private:
    void destruct();
    // One entry of ItemDropAfterDead at random, or nullptr when the list is
    // empty or the chosen entry names no template.
    const TemplateRef* random_item();

    bool broken_ = false;
};

class EnableDestroy : public Component {
    GB_COMPONENT(EnableDestroy)
public:
    bool destroy = false;
    float Timer = 0;
    bool deactive = false;

    void fields(FieldVisitor& v) override;
    void start() override;
};

class FadeOutAnim : public Component {
    GB_COMPONENT(FadeOutAnim)
public:
    void start() override {}
};

}  // namespace gb
