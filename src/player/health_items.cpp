/*
 * Keeps three class-wide values, the potion count and the hero's maximum health and stamina, in
 * step with the store, and writes them out as text. start() adds what changed since the last sync
 * to the stored value; on_destroy() saves the result and moves the sync mark to it. UseHealth()
 * heals the hero component and lowers the count that update() shows. reset() has to clear a value
 * and its mark together, or the next start() would count a false difference.
 */
#include "player/health_items.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "economy/progress_keys.hpp"
#include "platform/character/hero_character.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/world.hpp"

namespace gb {

std::string float_text(float value) {
    // The shortest digits that read back as the same float, then fixed or
    // scientific notation, whichever is shorter (fixed on a tie): 100, 312.5,
    // 1234567, 1e+10. (Written out because the browser build's library has
    // no floating-point to_chars.)
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[48];
    // Adds one decimal at a time until the text reads back as the same float. Nine significant
    // digits (precision 8) identify any float, so a match is always found: 312.5 stops at
    // 3.125e+02.
    for (int precision = 0; precision <= 9; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*e", precision, static_cast<double>(value));
        if (std::strtof(buffer, nullptr) == value) break;
    }
    const std::string sci(buffer);  // [-]d.ddde[+-]xx
    const bool negative = sci[0] == '-';
    const std::size_t e_at = sci.find('e');
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < e_at; ++i) {
        if (sci[i] != '.') digits += sci[i];
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int exponent = std::atoi(sci.c_str() + e_at + 1);
    const std::string sign = negative ? "-" : "";
    if (digits == "0") return sign + "0";

    char exp_text[16];
    std::snprintf(exp_text, sizeof exp_text, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    const std::string scientific =
        sign + digits.substr(0, 1) + (digits.size() > 1 ? "." + digits.substr(1) : "") + exp_text;

    std::string fixed;
    const int point = exponent + 1;  // digits before the decimal point
    if (point <= 0) {
        // For 0.05 the exponent is -2 and point is -1, so one zero goes in before the digit 5.
        fixed = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    } else if (static_cast<std::size_t>(point) >= digits.size()) {
        // A whole number: its exact digits, as the standard form writes them.
        char whole[64];
        // Padding the shortest digits with zeros could give another number: 123456792 has the
        // digits 12345679 and would come out as 123456790.
        std::snprintf(whole, sizeof whole, "%.0f", std::fabs(static_cast<double>(value)));
        fixed = whole;
    } else {
        fixed = digits.substr(0, static_cast<std::size_t>(point)) + "." +
                digits.substr(static_cast<std::size_t>(point));
    }
    fixed = sign + fixed;
    // 0.001 ties with 1e-03 at five characters and stays fixed; 0.0001 is longer than 1e-04 and
    // turns scientific.
    return fixed.size() <= scientific.size() ? fixed : scientific;
}

HealthUse::HealthUse() {
    register_operation("UseHealth", [this] { UseHealth(); });
}

void HealthUse::reset() {
    healthScore = 0;
    synced_.reset();
}

void HealthUse::fields(FieldVisitor& v) {
    field(v, "text", text);
    field(v, "value", value);
    field(v, "stingSource", stingSource);
    field(v, "stings", stings);
}

void HealthUse::start() {
    Store& store = world().store();
    const std::int32_t stored =
        store.has_key(keys::healthScore) ? store.get_int(keys::healthScore) : keys::kDefaultPotions;
    // With 3 stored and synced, two potions gained while no holder existed make the count 5, and 3
    // + (5 - 3) keeps them. Before the first sync the mark counts as 0, so the whole current count
    // is added.
    healthScore = stored + (healthScore - synced_.value_or(0));  // unsaved changes stay
    synced_ = healthScore;
}

void HealthUse::update() {
    if (ScreenText* t = text.get()) t->set_text(std::to_string(healthScore));
}

void HealthUse::on_destroy() {
    Store& store = world().store();
    store.set_int(keys::healthScore, healthScore);
    store.flush();
    // The next start() then adds only what changes after this save.
    synced_ = healthScore;
}

void HealthUse::UseHealth() {
    World& w = world();
    Object* hero = w.find_with_tag("Player");
    HeroCharacter* character = hero ? hero->get_component<HeroCharacter>() : nullptr;
    if (!character) throw StepError("no player character on the object tagged \"Player\"");
    player = character->ref_as<HeroCharacter>();
    if (!(character->health < character->maxHealth) || healthScore <= 0) {
        w.send_message(character->object(), "ShowText", std::string("Health is Full"));
        return;
    }
    // The heal stops at the maximum: 250 of 300 with a value of 100 gives 300, and a whole potion
    // is still spent.
    character->health = std::clamp(character->health + value, 0.0f, character->maxHealth);
    healthScore -= 1;
    w.emit_event("potion", "drunk, " + std::to_string(healthScore) + " left");
    if (AudioSource* source = stingSource.get(); source && !stings.empty()) {
        // The index relies on range() leaving out its upper bound.
        const auto k = w.random().range(0, static_cast<std::int32_t>(stings.size()));
        source->play_clip(stings[static_cast<std::size_t>(k)]);
    }
}

void HealthAndStaminaPlus::reset() {
    heroHealth = heroStamina = 0;
    synced_health_.reset();
    synced_stamina_.reset();
}

void HealthAndStaminaPlus::start() {
    HeroCharacter* character = object().get_component_in_children<HeroCharacter>();
    if (character) HeroScript = character->ref_as<HeroCharacter>();
    Store& store = world().store();
    // Same sum as for the potion count, but a missing key is also written to the store at once
    // with its fallback.
    auto load = [&](std::string_view key, float fallback, float& value,
                    std::optional<float>& synced) {
        float stored = fallback;
        if (store.has_key(key)) {
            stored = store.get_float(key);
        } else {
            store.set_float(key, fallback);
        }
        value = stored + (value - synced.value_or(0.0f));  // unsaved changes stay
        synced = value;
    };
    load(keys::HeroHealth, keys::kDefaultHeroHealth, heroHealth, synced_health_);
    load(keys::HeroStamina, keys::kDefaultHeroStamina, heroStamina, synced_stamina_);
    // Thrown only after loading, so the class-wide maxima are set even when there is no hero to
    // receive them.
    if (!character) throw StepError("no player character on '" + object().path() + "' or below it");
    character->maxHealth = heroHealth;
    character->health = heroHealth;
    character->maxStamina = heroStamina;
}

void HealthAndStaminaPlus::on_destroy() {
    Store& store = world().store();
    store.set_float(keys::HeroHealth, heroHealth);
    store.set_float(keys::HeroStamina, heroStamina);
    store.flush();
    synced_health_ = heroHealth;
    synced_stamina_ = heroStamina;
}

HealthStaminaText::HealthStaminaText() {
    register_operation("TextEnable", [this] { TextEnable(); });
}

void HealthStaminaText::fields(FieldVisitor& v) {
    field(v, "HealthText", HealthText);
    field(v, "StaminaText", StaminaText);
}

void HealthStaminaText::TextEnable() {
    if (ScreenText* t = HealthText.get()) t->set_text(float_text(HealthAndStaminaPlus::heroHealth));
    if (ScreenText* t = StaminaText.get())
        t->set_text(float_text(HealthAndStaminaPlus::heroStamina));
}

}  // namespace gb
