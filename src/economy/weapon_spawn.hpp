#pragma once
// The attach points of the sword and the shield. Model i is the stored
// template at FolderName + "/" + i; the attach point shows the saved choice
// when it starts and registers with the SelectButton on the object tagged
// "Inventory", which asks it to show a new choice later.
//
// A placed model replaces the oldest one held before. An attach point that
// held nothing keeps the model it has just received. A saved index with no
// model behind it is reported and model 0 is shown instead.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component.hpp"

namespace gb {

class SelectButton;
class WeaponSale;
class WeaponRelay;

class ModelAttachPoint : public Component {
public:
    Ref<Object> spawnPoints;
    std::string FolderName;
    Ref<gb::SelectButton> SelectButtonScript;
    std::vector<Ref<Object>> models;

    ModelAttachPoint();
    void fields(FieldVisitor& v) override;
    void start() override;
    // Places model selectionIndex at the attach point (the same name in both kinds).
    void WeaponSpawndFunktion();

protected:
    virtual std::int32_t& index() = 0;
    virtual std::string_view saved_key() const = 0;
    virtual void register_with(gb::SelectButton& handler) = 0;
    virtual void relay(WeaponRelay& hero, const WeaponSale& item) = 0;

private:
    void Container(Object& placed);
    std::int32_t selectionIndex2 = 0;
};

class WeaponSpawn : public ModelAttachPoint {
    GB_COMPONENT(WeaponSpawn)
public:
    static inline std::int32_t selectionIndex = 0;

protected:
    std::int32_t& index() override { return selectionIndex; }
    std::string_view saved_key() const override;
    void register_with(gb::SelectButton& handler) override;
    void relay(WeaponRelay& hero, const WeaponSale& item) override;
};

class ShieldSpawn : public ModelAttachPoint {
    GB_COMPONENT(ShieldSpawn)
public:
    static inline std::int32_t selectionIndex = 0;

protected:
    std::int32_t& index() override { return selectionIndex; }
    std::string_view saved_key() const override;
    void register_with(gb::SelectButton& handler) override;
    void relay(WeaponRelay& hero, const WeaponSale& item) override;
};

}  // namespace gb
