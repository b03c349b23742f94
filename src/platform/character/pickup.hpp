#pragma once
// An item the hero picks up by walking into its trigger volume: it plays one
// of its pickup sounds, gives a potion and/or 10 score as its options say,
// and is gone. The game decides what a potion and score are (two hooks).

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/component.hpp"

namespace gb {

class Pickup : public Component {
    GB_COMPONENT(Pickup)
public:
    bool coin = true;
    bool potion = false;
    std::vector<std::string> pickupSounds;

    static constexpr std::int32_t kCoinScore = 10;
    static inline std::function<void()> add_potion;
    static inline std::function<void(std::int32_t)> pay_score;

    void fields(FieldVisitor& v) override;
    void on_trigger_enter(Collider& other) override;

private:
    bool taken_ = false;
};

}  // namespace gb
