#pragma once
// Something that strikes can hurt: the hero, the enemies, breakable props.

namespace gb {

class Object;

class Damageable {
public:
    virtual ~Damageable() = default;
    virtual void take_damage(float amount, Object* from) = 0;
    virtual bool dead() const = 0;
};

}  // namespace gb
