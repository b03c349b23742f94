#pragma once
// The hero's potions and its bought health and stamina:
//   HealthUse             the potion count: shown, drunk on request (healing the hero)
//   HealthAndStaminaPlus  the bought maxima, applied to the hero when it starts
//   HealthStaminaText     shows the two maxima on request
// The three values are class-wide and shared with the shop. Each holder
// loads its value when it starts and saves it when destroyed; a value changed
// while no holder existed (bought or picked up elsewhere) is kept, not
// replaced by the stored one.

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/audio.hpp"
#include "platform/engine/component.hpp"
#include "platform/engine/screen_text.hpp"

namespace gb {

class HeroCharacter;

class HealthUse : public Component {
    GB_COMPONENT(HealthUse)
public:
    HealthUse();

    static inline std::int32_t healthScore = 0;

    Ref<ScreenText> text;
    float value = 100;
    Ref<HeroCharacter> player;
    Ref<AudioSource> stingSource;
    std::vector<std::string> stings;

    void fields(FieldVisitor& v) override;
    void start() override;
    void update() override;
    void on_destroy() override;

    void UseHealth();
    static void reset();

private:
    static inline std::optional<std::int32_t> synced_;
};

class HealthAndStaminaPlus : public Component {
    GB_COMPONENT(HealthAndStaminaPlus)
public:
    static inline float heroHealth = 0;
    static inline float heroStamina = 0;

    void start() override;
    void on_destroy() override;
    static void reset();

private:
    Ref<HeroCharacter> HeroScript;
    static inline std::optional<float> synced_health_;
    static inline std::optional<float> synced_stamina_;
};

class HealthStaminaText : public Component {
    GB_COMPONENT(HealthStaminaText)
public:
    HealthStaminaText();

    Ref<ScreenText> HealthText;
    Ref<ScreenText> StaminaText;

    void fields(FieldVisitor& v) override;
    void TextEnable();
};

// Floats as the player reads them: shortest general form (100, 305, 312.5).
std::string float_text(float value);

}  // namespace gb
